// The Load command: the talker through the bootstrap loader at 1200 baud,
// then the user's S-record file to the talker at 9600 baud.
//
// Each phase reads its file twice: SCANFILE checks the whole file before the
// port is opened (nothing is sent for a refused file), SENDFILE sends it.
// Besides the record kinds, the scan checks every S1 record (hex digits,
// count field, checksum) and, for the programming phase, that the record
// count fits its one byte; the send pass checks each record again, so a file
// that changed between the passes is stopped before a bad byte goes out.
//
// Wire, talker phase:      FF, the data bytes of every S1 record, fill 00s.
// Wire, programming phase: N, then per record: addrHi addrLo count data...
// Rows: 11 phase line, 12 prompt / refusal, 13 "File contains N S1 records.",
// 14 "Transfering following S1 record.", 15 the record.
#include <string>

#include "programmer/console_io.h"
#include "programmer/programmer.h"
#include "programmer/srecord.h"

namespace prog {

namespace {

constexpr int kMaxRecords = 255;   // the count travels to the talker in one byte
constexpr size_t kRecordRow = 74;  // width of the record row (a 32-byte record)

std::string kindOf(const std::string& line) { return line.substr(0, 2); }

// Shows why the file is refused and waits for Enter.
bool refuse(const std::string& message, const std::string& detail = {}) {
    con().locate(12, 1);
    con().print(message);
    if (!detail.empty()) {
        con().newline();
        con().print(detail);
    }
    waitForEnter("Hit enter to continue");
    return false;
}

// Opens the file or ends the program with the cause. A talker that is not
// in the current directory is taken from the installed talkers, so "File not
// found" means it is in neither place.
void openOrEnd(const std::string& name, Phase phase) {
    std::string error;
    if (state().file.open(name, error)) return;
    const std::string& installed = state().opt.talkerDir;
    if (phase == Phase::Talker && error == "File not found" && !installed.empty() &&
        state().file.open(installed + "/" + name, error))
        return;
    printLine(error);
    endProgram(1);
}

// The next line of the file, trimmed; the program ends at the end of the file.
std::string nextLine() {
    std::string raw;
    if (!state().file.readLine(raw)) {
        printLine("Input past end of file");
        endProgram(1);
    }
    return trimRecord(raw);
}

void failAndEnd(const std::string& message) {
    printLine(message);
    endProgram(1);
}

void failDataAndEnd() {
    printLine("Verification failed.");
    con().print("Successfully sent ");
    con().printNumber(state().confirmed);
    con().print(" bytes.");
    con().newline();
    endProgram(1);
}

void sendHexOrEnd(const std::string& pair, const char* failure) {
    if (!SENDHEX(pair)) failAndEnd(failure);
}

}  // namespace

bool SCANFILE(const std::string& name, Phase phase) {
    State& s = state();
    s.recordCount = 0;
    openOrEnd(name, phase);
    int count = 0, lineNo = 0;
    std::string line;
    for (;;) {
        line = nextLine();
        ++lineNo;
        std::string kind = kindOf(line);
        if (kind == "S0") continue;
        if (kind != "S1") break;
        RecordFault fault = checkS1(line);
        if (fault != RecordFault::None)
            return refuse("This file contains one or more none S19 records.", describeFault(fault, lineNo));
        ++count;
    }
    if (kindOf(line) != "S9") return refuse("This file contains one or more none S19 records.");
    if (count == 0) return refuse("There are no S1 records in this file.");
    if (phase == Phase::Programming && count > kMaxRecords)
        return refuse("This file contains more than 255 S1 records.");
    s.recordCount = int16_t(count > 32767 ? 32767 : count);
    return true;
}

void SENDFILE(const std::string& name, Phase phase) {
    State& s = state();
    s.file.close();
    openOrEnd(name, phase);
    con().locate(13, 1);
    con().print("File contains ");
    con().printNumber(s.recordCount);
    con().print(" S1 records.");
    showScreen();
    if (phase == Phase::Talker) {
        OPENLINK(1200);
        s.opt.link->writeByte(kStartByte);
    } else {
        OPENLINK(9600);
    }
    s.confirmed = 0;

    int sent = 0;
    std::string line;
    for (;;) {
        line = nextLine();
        std::string kind = kindOf(line);
        if (kind == "S0") continue;
        if (kind != "S1") break;
        // The file changed since the scan: stop before a byte of it goes out.
        if (checkS1(line) != RecordFault::None || sent >= s.recordCount) break;

        con().locate(14, 1);
        con().print("Transfering following S1 record.");
        con().newline();
        std::string shown = line.size() < kRecordRow ? line + std::string(kRecordRow - line.size(), ' ') : line;
        con().print(shown);
        if (line.size() < kRecordRow) con().locate(15, int(line.size()) + 1);
        showScreen();

        std::string rec = upperHex(line);
        std::string countField = rec.substr(2, 2), addrHi = rec.substr(4, 2), addrLo = rec.substr(6, 2);
        std::string rest = rec.substr(8);  // data and checksum

        if (phase == Phase::Programming) {
            if (!s.countSent) {
                if (!SENDVAL(s.recordCount)) failAndEnd("Verification of file length failed.");
            }
            sendHexOrEnd(addrHi, "Verification of MSB of address failed.");
            sendHexOrEnd(addrLo, "Verification of LSB of address failed.");
            sendHexOrEnd(countField, "Verification of record length failed.");
        }
        while (rest.size() > 2) {
            if (!SENDHEX(rest.substr(0, 2))) failDataAndEnd();
            rest.erase(0, 2);
        }
        if (phase == Phase::Programming) s.countSent = true;
        ++sent;
    }
    if (kindOf(line) != "S9" || sent != s.recordCount)
        failAndEnd("A Non S19 record has been encountered. Abort Download.");
}

void LOADPROM() {
    State& s = state();
    con().locate(11, 1);
    con().print("Preparing HC11");
    showScreen();

    if (!SCANFILE(s.talkerFile, Phase::Talker)) {
        s.file.close();
        return;
    }
    SENDFILE(s.talkerFile, Phase::Talker);
    RAMFILL();
    s.opt.link->close();
    s.file.close();
    con().locate(11, 1);
    con().print("RAM ready to program PROM.");

    s.countSent = false;
    con().locate(13, 1);
    con().print(std::string(61, ' '));
    con().newline();
    con().print(std::string(61, ' '));
    con().newline();
    con().print(std::string(74, ' '));
    con().newline();
    con().locate(12, 1);
    std::string name = con().input("Enter file to be downloaded into PROM");
    if (!SCANFILE(name, Phase::Programming)) {
        s.file.close();
        return;
    }
    SENDFILE(name, Phase::Programming);
    s.opt.link->close();

    con().cls();
    con().print("PROM has been programmed and should be running program.");
    con().newline();
    con().print("To continue using this program the HC11 must be reset.");
    con().newline();
    std::string answer = con().input("Would you like to continue with this program");
    if (answer == "Y" || answer == "y") {
        s.file.close();
        return;
    }
    con().newline();
    con().print("GOODBYE");
    con().newline();
    endProgram(0);
}

}  // namespace prog
