// libFuzzer target: arbitrary bytes as source text through the whole assembler.
//
// Each input is written to a real source file in a private directory
// (named by absolute path, so reproducer paths given on the command line
// still work) and assembled in-process with as::run, exactly as the program
// does it (both passes, forward references, object file, listing and
// reports). The first byte chooses the option words (bits 0-3: l, c, s,
// cre) so that the listing, cycle column, symbol table and cross-reference
// paths are fuzzed too; bit 4 splits the source into two files at its
// middle (message prefixes, per-file records, line numbers across files);
// bit 5 adds a file name that does not exist. The rest is the source. Standard output is discarded. The object file name is
// a symbolic link to /dev/null, so that sources full of "zmb $FFFF" lines
// do not fill the disk; the writes still go through the object writer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

#include "as/driver.h"

namespace {

class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// No "." in the directory name: the object name is cut at the first ".".
char work_dir[] = "/tmp/asfuzzXXXXXX";
std::string source_path;
std::string second_path;
std::string object_path;

void write_source(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
}

void remove_work_dir() {
    unlink(source_path.c_str());
    unlink(second_path.c_str());
    unlink(object_path.c_str());
    rmdir(work_dir);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mkdtemp(work_dir)) {
        std::perror("as_fuzz: working directory");
        std::abort();
    }
    source_path = std::string(work_dir) + "/fuzz.asm";
    second_path = std::string(work_dir) + "/second.asm";
    object_path = std::string(work_dir) + "/fuzz.s19";
    if (symlink("/dev/null", object_path.c_str()) != 0) {
        std::perror("as_fuzz: object file link");
        std::abort();
    }
    std::atexit(remove_work_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NullBuffer null_buffer;
    static std::ostream null_out(&null_buffer);

    const uint8_t options = size > 0 ? data[0] : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    std::vector<std::string> args{source_path};
    if (options & 0x10) {
        const size_t half = size / 2;
        write_source(source_path, data, half);
        write_source(second_path, data + half, size - half);
        args.push_back(second_path);
    } else {
        write_source(source_path, data, size);
    }
    if (options & 0x20) args.push_back(std::string(work_dir) + "/missing.asm");
    const size_t files = args.size();
    static constexpr const char* kWords[] = {"l", "c", "s", "cre"};
    for (unsigned bit = 0; bit < 4; ++bit) {
        if (options & (1u << bit))
            args.push_back((args.size() == files ? "-" : "") + std::string(kWords[bit]));
    }
    as::run(args, null_out);
    return 0;
}
