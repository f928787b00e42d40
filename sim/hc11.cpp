/*
 * Models the HC11 bootstrap loader as a byte-driven state machine: receive takes each SCI
 * character, acts according to the current phase and returns a Reaction saying whether to echo or
 * program it. A download collects in current until RAM is full or lineIdle reports an idle line.
 * endDownload then either jumps back, runs RAM or starts the talker; with runsDownloads set, every
 * nonempty download runs instead. talkerByte parses the talker's records into prom, and the owner
 * drives reset, returnToLoader and lose.
 */
#include "sim/hc11.h"

namespace sim {

// Indexes by the enum's value, so the strings must stay in the same order as Phase's members.
const char* phaseName(Phase p) {
    constexpr const char* names[] = {"waiting for start", "downloading", "talker", "programmed", "away",
                                     "lost in the boot ROM"};
    return names[static_cast<int>(p)];
}

Reaction Hc11::receive(uint8_t c) {
    Reaction r;
    r.phase = phase_;
    switch (phase_) {
    case Phase::WaitingForStart:
        if (c == 0xFF) {
            phase_ = Phase::Downloading;
            current.clear();
            ++downloadPasses_;
            note = "start byte";
        } else if (c == 0x00) {
            phase_ = Phase::Away;
            jumpedToEeprom_ = true;
            note = "00 as first byte: jumped to EEPROM";
        } else {
            note = "ignored before the start byte";
        }
        r.pass = downloadPasses_;
        return r;
    case Phase::Downloading:
        current.push_back(c);
        r.echo = true;
        r.byteInPhase = int(current.size());
        r.pass = downloadPasses_;
        // The byte that fills RAM is echoed and then ends the download at once: with a RAM size of
        // 256, byte 256 gets its echo, and the phase moves on before the next byte.
        if (int(current.size()) >= part_.ramSize) endDownload();
        return r;
    case Phase::Talker:
        r.echo = true;
        r.byteInPhase = ++talkerBytes_;
        r.pass = talkerPasses_;
        talkerByte(c, r);
        return r;
    case Phase::Programmed:
    case Phase::Away:
    case Phase::Lost:
        return r;
    }
    return r;
}

void Hc11::lineIdle() {
    // Only parts whose map sets endsOnIdle end a download this way; on other parts idle time
    // changes nothing.
    if (waitsForIdle()) endDownload();
}

void Hc11::returnToLoader() {
    ++jumpBacks;
    phase_ = Phase::WaitingForStart;
    note = "the program jumped back into the bootstrap loader";
}

void Hc11::lose(const std::string& why) {
    phase_ = Phase::Lost;
    note = why;
}

void Hc11::reset() {
    phase_ = Phase::WaitingForStart;
    current.clear();
    jumpedToEeprom_ = false;
    note = "reset";
}

void Hc11::endDownload() {
    // The download is kept in downloads even when it is empty.
    downloads.push_back(current);
    const std::vector<uint8_t>& d = current;
    uint8_t hi = uint8_t(part_.loaderEntry >> 8), lo = uint8_t(part_.loaderEntry & 0xFF);
    jumpedToEeprom_ = false;
    if (runsDownloads_) {
        if (d.empty()) {
            phase_ = Phase::Away;
            note = "empty download: running whatever RAM holds";
        } else {
            phase_ = Phase::Talker;
            ++talkerPasses_;
            note = "the download runs";
        }
    } else if (d.size() >= 3 && d[0] == 0x7E && d[1] == hi && d[2] == lo) {
        ++jumpBacks;
        phase_ = Phase::WaitingForStart;
        note = "download jumps back into the bootstrap loader";
    } else if (d.empty()) {
        phase_ = Phase::Away;
        note = "empty download: running whatever RAM holds";
    } else {
        phase_ = Phase::Talker;
        ++talkerPasses_;
        talkerBytes_ = 0;
        field_ = 0;
        // Clears the previous session's talker state, so each pass parses from the count byte
        // again.
        declaredRecords = -1;
        records.clear();
        note = "talker started";
    }
    current.clear();
}

void Hc11::talkerByte(uint8_t c, Reaction& r) {
    switch (field_) {
    case 0:
        declaredRecords = c;
        field_ = 1;
        break;
    case 1:
        records.push_back(TalkerRecord{});
        records.back().address = uint16_t(c << 8);
        field_ = 2;
        break;
    case 2:
        records.back().address |= c;
        field_ = 3;
        break;
    case 3:
        records.back().length = c;
        writeAt_ = records.back().address;
        // An 8-bit talker counts L - 3 down to zero: a length below 3 wraps.
        dataLeft_ = (int(c) - 3) & 0xFF;
        // Length 5 leaves two data bytes; length 3 leaves none and goes straight to the next
        // record's address byte.
        field_ = dataLeft_ > 0 ? 4 : 1;
        break;
    case 4:
        records.back().data.push_back(c);
        // ANDing keeps the PROM rule that programming clears bits and never sets them.
        prom.bytes[writeAt_] &= c;
        prom.written[writeAt_] = true;
        ++writeAt_;
        r.programs = true;
        if (--dataLeft_ == 0) field_ = 1;
        break;
    }
    // Checked only at a record boundary: with N = 0 the count byte alone ends the session, and
    // with N = 2 the session ends after the second record's last byte.
    if (field_ == 1 && int(records.size()) >= declaredRecords) {
        phase_ = Phase::Programmed;
        note = "last record written: running the programmed code";
    }
}

}  // namespace sim
