// The run state of one assembly: everything the phases share.
//
// One AsmState exists per run (as::run makes a fresh one), and every phase
// of the assembler (line scanning, expressions, symbols, encoding,
// pseudo-operations, object output, listing, messages) reads and writes it.
// Values the target sees are 16 bits and wrap; line numbers are kept in 32
// bits so that listings and messages stay right past line 32767.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "as/buffered_output.h"
#include "as/symbol_table.h"

namespace as {

constexpr int kLineRoom = 126;        // characters of one source line
constexpr int kRecordBytes = 32;      // data bytes of a full S1 record
constexpr int kListBytes = 64;        // bytes of one line shown in the listing

struct AsmState {
    int pass = 1;
    std::vector<std::string> file_names;   // source files, index 0 is file 1
    int file_count = 0;
    int file_index = 0;                    // 1-based index of the file being read
    int32_t line_number = 0;               // counted over all files of a pass
    int error_count = 0;

    uint16_t location_counter = 0;
    uint16_t line_start = 0;

    bool listing_on = false;
    bool cycles_on = false;
    bool symbols_on = false;
    bool xref_on = false;
    bool show_address = false;
    bool suppress_line = false;
    int page_number = 2;
    int line_cycles = 0;

    // The current line, NUL-terminated, and its fields. The label and the
    // operand are views into line_buffer; the operation is folded to lower case.
    char line_buffer[kLineRoom + 2] = {};
    int line_length = 0;
    std::string_view label_field;
    char operation_field[kLineRoom + 2] = {};
    int operation_length = 0;
    const char* operand_field = "";
    const char* scan = "";                 // operand scan position (always within a NUL-terminated text)

    int16_t value = 0;
    bool force_direct = false;
    bool force_extended = false;

    SymbolTable symbols;
    LookupTrail lookups;                   // the order of pass 1's look-ups, for pass 2
    ForwardRefs forward_refs;
    FwdRef next_fwd;                       // the record pass 2 expects next

    uint8_t record_buffer[kRecordBytes] = {};
    int record_count = 0;
    uint16_t record_address = 0;
    uint8_t list_bytes[kListBytes] = {};
    int list_count = 0;

    std::string object_name;
    ObjectFile object_file;
    Report report;                         // standard output, buffered
};

// Thrown by fatal_error and caught by run(): ends the run with status 255.
struct FatalStop {
    const char* message;
};

}  // namespace as
