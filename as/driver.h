// Entry point of the assembler as a library: one whole run of the program.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace as {
// Runs one whole assembly as the program would: args exclude the program name.
// All run state is reset at the start, so it can be called many times in one process.
// Everything the program prints to standard output goes to `out`. Returns the exit status.
int run(const std::vector<std::string>& args, std::ostream& out);

// The same, naming the program `program_name` in the usage line.
int run(const std::vector<std::string>& args, std::ostream& out, const std::string& program_name);

// The exit status for an error count: the count itself from 1 to 254, 254
// above that, so a failed run never looks successful or fatal (255).
constexpr int exit_status_for(long error_count) {
    return error_count <= 0 ? 0 : error_count > 254 ? 254 : static_cast<int>(error_count);
}
}  // namespace as
