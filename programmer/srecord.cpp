// S1 record checks (see srecord.h).
#include "programmer/srecord.h"

#include <array>

namespace prog {

namespace {

// Gives the value 0 to 15 of one hex digit in either case, or -1 for anything else; checkS1 uses
// the -1 to refuse a line and the values to read its bytes.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Indexed by the RecordFault value, so the order must stay None, TooShort, NotHex, CountMismatch,
// BadChecksum.
constexpr std::array<std::string_view, 5> kFaultText{
    "record is fine.",
    "S1 record too short to hold its count, address and checksum.",
    "S1 record holds a character that is not a hex digit.",
    "count field does not match the length of the S1 record.",
    "checksum of the S1 record does not match.",
};

// "S1" + count (2) + address (4) + checksum (2), no data bytes.
constexpr size_t kShortestS1 = 10;

}  // namespace

// Only the end of the line is trimmed; leading blanks stay and would fail the hex check.
std::string trimRecord(std::string_view line) {
    size_t n = line.size();
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t' || line[n - 1] == '\r')) --n;
    return std::string(line.substr(0, n));
}

std::string upperHex(std::string_view line) {
    std::string s(line);
    for (char& c : s)
        if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    return s;
}

RecordFault checkS1(std::string_view line) {
    // Checked first so that byteAt(2) and the later reads stay inside the line; the caller has
    // already matched "S1", so positions from 2 on are read.
    if (line.size() < kShortestS1) return RecordFault::TooShort;
    for (size_t i = 2; i < line.size(); ++i)
        if (hexValue(line[i]) < 0) return RecordFault::NotHex;
    // After "S1" and the two count digits an odd number of digits cannot form whole bytes.
    if ((line.size() - 4) % 2 != 0) return RecordFault::CountMismatch;
    auto byteAt = [&](size_t pos) { return hexValue(line[pos]) * 16 + hexValue(line[pos + 1]); };
    // Example: "S1030000FC" is 10 characters, (10 - 4) / 2 = 3, which equals its count byte 03.
    size_t bytesAfterCount = (line.size() - 4) / 2;
    if (size_t(byteAt(2)) != bytesAfterCount) return RecordFault::CountMismatch;
    unsigned sum = 0;
    // The sum takes in count, address, data and checksum; for "S1030000FC" it is 03 + 00 + 00 + FC
    // = FF, so the record is fine.
    for (size_t pos = 2; pos < line.size(); pos += 2) sum += unsigned(byteAt(pos));
    return (sum & 0xFF) == 0xFF ? RecordFault::None : RecordFault::BadChecksum;
}

std::string describeFault(RecordFault fault, int lineNumber) {
    return "Line " + std::to_string(lineNumber) + ": " + std::string(kFaultText[size_t(fault)]);
}

}  // namespace prog
