// Object bytes and their S-record formatting.
//
// Pass 1 only counts bytes. Pass 2 keeps up to 64 bytes of each line for
// the listing and collects bytes into S1 records of at most 32 data bytes;
// a record always covers consecutive addresses because org, rmb and the end
// of each source file flush the waiting bytes first. The formatted lines go
// to the ObjectFile of buffered_output.h.
#include "as/phases.h"

namespace as {

namespace {
constexpr char kUpperHex[] = "0123456789ABCDEF";

void put_hex(char*& p, unsigned b) {
    *p++ = kUpperHex[(b >> 4) & 15];
    *p++ = kUpperHex[b & 15];
}
}  // namespace

void emit_byte(AsmState& s, unsigned b) {
    if (s.pass == 2) {
        if (s.list_count < kListBytes) s.list_bytes[s.list_count++] = static_cast<uint8_t>(b);
        s.record_buffer[s.record_count++] = static_cast<uint8_t>(b);
    }
    ++s.location_counter;
    if (s.pass == 2 && s.record_count == kRecordBytes) flush_record(s);
}

void emit_word(AsmState& s, unsigned w) {
    emit_byte(s, (w >> 8) & 0xFF);
    emit_byte(s, w & 0xFF);
}

void flush_record(AsmState& s) {
    if (s.pass == 1) return;
    if (s.record_count > 0) {
        char line[2 + 2 + 4 + 2 * kRecordBytes + 2];
        char* p = line;
        *p++ = 'S';
        *p++ = '1';
        unsigned count = static_cast<unsigned>(s.record_count) + 3;
        unsigned sum = count + (s.record_address >> 8) + (s.record_address & 0xFF);
        put_hex(p, count);
        put_hex(p, s.record_address >> 8);
        put_hex(p, s.record_address & 0xFF);
        for (int i = 0; i < s.record_count; ++i) {
            put_hex(p, s.record_buffer[i]);
            sum += s.record_buffer[i];
        }
        put_hex(p, ~sum & 0xFF);
        s.object_file.line(std::string_view(line, static_cast<size_t>(p - line)));
        if (s.object_file.failed()) fatal_error("Can't write object file");
    }
    s.record_address = s.location_counter;
    s.record_count = 0;
}

void write_end_record(AsmState& s) {
    s.object_file.line("S9030000FC");
    if (!s.object_file.close()) fatal_error("Can't write object file");
}

}  // namespace as
