// The driver: command line, option words, the two passes over the source
// files, and the exit status.
//
// Pass 1 measures and defines labels; pass 2 runs only when pass 1 found no
// error and writes the object file, the listing and the reports. A fatal
// error ends the run at once with status 255; the object file keeps the
// records written so far and has no end record.
#include "as/driver.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "as/phases.h"
#include "as/source.h"

namespace as {

namespace {

struct OptionWord {
    std::string_view word;
    bool AsmState::*flag;
    bool set;
};

constexpr OptionWord kOptionWords[] = {
    {"l", &AsmState::listing_on, true}, {"nol", &AsmState::listing_on, false},
    {"c", &AsmState::cycles_on, true},  {"noc", &AsmState::cycles_on, false},
    {"s", &AsmState::symbols_on, true}, {"cre", &AsmState::xref_on, true},
};

void apply_option_word(AsmState& s, std::string word) {
    for (char& c : word) c = fold(c);
    for (const OptionWord& w : kOptionWords)
        if (w.word == word) s.*w.flag = w.set;
}

// True when `object` names an existing file that is also one of the sources
// (as in "as prog.s19"): creating the object would empty the source first.
bool object_is_a_source(const std::string& object, const std::vector<std::string>& sources) {
    struct stat o{};
    if (::stat(object.c_str(), &o) != 0) return false;
    for (const std::string& name : sources) {
        struct stat src{};
        if (::stat(name.c_str(), &src) == 0 && src.st_dev == o.st_dev && src.st_ino == o.st_ino) return true;
    }
    return false;
}

// Room for one symbol per 256 bytes of source (a label or an equate every
// ten lines or so) spares a large source most of the table's regrowth; a
// source with more symbols only makes the table grow.
size_t expected_symbols(const std::vector<std::string>& sources) {
    size_t bytes = 0;
    for (const std::string& name : sources) {
        struct stat st{};
        if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) bytes += static_cast<size_t>(st.st_size);
    }
    return bytes / 256;
}

// The first file's name cut at the first "." of its own name (after the
// last "/"), in the file's directory: "v1.0/blink.asm" gives "v1.0/blink.s19".
std::string object_name_for(const std::string& first) {
    size_t slash = first.rfind('/');
    size_t own = slash == std::string::npos ? 0 : slash + 1;
    return first.substr(0, first.find('.', own)) + ".s19";
}

size_t first_option_word(const std::vector<std::string>& args) {
    size_t i = 0;
    while (i < args.size() && (args[i].empty() || args[i][0] != '-')) ++i;
    return i;
}

bool can_open(const std::string& name) {
    SourceFile file;
    return file.open(name);
}

void assemble_file(AsmState& s, SourceFile& file) {
    while (file.next_line(s.line_buffer, s.line_length)) {
        if (s.pass == 1) prefetch_symbols(s, file.ahead());
        ++s.line_number;
        s.show_address = false;
        s.suppress_line = false;
        if (file.line_was_cut()) report_warning(s, "Line too long");
        if (split_line(s)) process_line(s);
        if (s.pass == 2 && s.listing_on && !s.suppress_line) list_line(s);
        s.list_count = 0;
        s.line_cycles = 0;
    }
    if (file.read_failed()) fatal_error("Can't read source file");
    flush_record(s);
}

void run_pass(AsmState& s) {
    s.file_index = 0;
    s.line_number = 0;
    SourceFile file;
    for (s.file_index = 1; s.file_index <= s.file_count; ++s.file_index) {
        const std::string& name = s.file_names[static_cast<size_t>(s.file_index - 1)];
        if (!file.open(name)) {
            if (s.pass == 1) {
                s.report.text("as: can't open ");
                s.report.text(name);
                s.report.newline();
            }
            continue;
        }
        assemble_file(s, file);
        file.close();
    }
}

int assemble(AsmState& s, const std::vector<std::string>& args) {
    size_t first_option = first_option_word(args);
    // Nothing to assemble: the can't-open lines, status 1, and no object file
    // is created, so one already there under that name stays as it was.
    if (std::none_of(args.begin(), args.begin() + static_cast<long>(first_option), can_open)) {
        for (size_t i = 0; i < first_option; ++i) {
            s.report.text("as: can't open ");
            s.report.text(args[i]);
            s.report.newline();
        }
        return 1;
    }

    s.object_name = object_name_for(args[0]);
    if (object_is_a_source(s.object_name, args) || !s.object_file.create(s.object_name))
        fatal_error("Can't create object file");
    s.forward_refs.clear();

    s.file_names.assign(args.begin(), args.begin() + static_cast<long>(first_option));
    s.file_count = static_cast<int>(first_option);
    for (size_t i = first_option; i < args.size(); ++i)
        apply_option_word(s, i == first_option ? args[i].substr(1) : args[i]);

    s.pass = 1;
    s.symbols.clear(expected_symbols(s.file_names));
    s.lookups.clear();
    run_pass(s);
    if (s.error_count != 0) {
        if (!s.object_file.close()) fatal_error("Can't write object file");
        return exit_status_for(s.error_count);
    }

    s.pass = 2;
    s.location_counter = 0;
    s.record_count = 0;
    s.list_count = 0;
    s.suppress_line = false;
    rewind_forward_refs(s);
    s.lookups.rewind();
    run_pass(s);
    if (s.symbols_on) {
        s.report.ch('\f');
        print_symbols(s);
    }
    if (s.xref_on) {
        s.report.ch('\f');
        print_xref(s);
    }
    write_end_record(s);
    return exit_status_for(s.error_count);
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, const std::string& program_name) {
    if (first_option_word(args) == 0) {     // no source file named
        out << "Usage: " << program_name << " [files]\n";
        return 1;
    }
    auto state = std::make_unique<AsmState>();
    AsmState& s = *state;
    s.report.attach(&out);
    int status;
    try {
        status = assemble(s, args);
    } catch (const FatalStop& stop) {
        s.object_file.close();
        s.report.text(stop.message);
        s.report.newline();
        status = 255;
    }
    s.report.flush();
    out.flush();
    return status;
}

int run(const std::vector<std::string>& args, std::ostream& out) { return run(args, out, "as"); }

}  // namespace as
