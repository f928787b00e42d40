// Error, warning and fatal messages. Errors and warnings go to the report
// stream at once, so they stand before the listing line of their line.
#include "as/phases.h"

namespace as {

namespace {
void prefix(AsmState& s) {
    if (s.file_count > 1 && s.file_index >= 1 && s.file_index <= s.file_count) {
        s.report.text(s.file_names[static_cast<size_t>(s.file_index - 1)]);
        s.report.ch(',');
    }
    s.report.dec(s.line_number);
    s.report.text(": ");
}
}  // namespace

void report_error(AsmState& s, std::string_view message) {
    prefix(s);
    s.report.text(message);
    s.report.newline();
    ++s.error_count;
}

void report_warning(AsmState& s, std::string_view message) {
    prefix(s);
    s.report.text("Warning --- ");
    s.report.text(message);
    s.report.newline();
}

void fatal_error(const char* message) { throw FatalStop{message}; }

}  // namespace as
