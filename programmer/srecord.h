// Checks on the S1 records of a file before anything of it is sent.
//
// A one-time-programmable part cannot be erased, so a record is sent only
// when the talker would write exactly what it holds: hex digits only (small
// a-f read as hex), a count field equal to the number of bytes that follow it
// on the line, and a checksum that makes the bytes from the count field on
// add up to FF (mod 256). Lines are trimmed of trailing blanks, tabs and CR
// before they are looked at, by the scan and by the send pass alike.
#pragma once
#include <string>
#include <string_view>

namespace prog {

enum class RecordFault { None, TooShort, NotHex, CountMismatch, BadChecksum };

// The line without trailing blanks, tabs and carriage returns.
std::string trimRecord(std::string_view line);

// The record with small letters a-f made capitals, so the send pass reads
// them as the hex digits they are.
std::string upperHex(std::string_view line);

// What is wrong with a trimmed line that begins "S1" (None when nothing is).
RecordFault checkS1(std::string_view line);

// One line for the user: "Line 7: checksum does not match."
std::string describeFault(RecordFault fault, int lineNumber);

}  // namespace prog
