// The as program: hands its arguments to the assembler, standard output buffered.
// "--help" or "--version" as the only argument prints the usage or the version.
#include <cstring>
#include <iostream>

#include "as/driver.h"

#ifndef KIT_VERSION
#define KIT_VERSION "unknown"
#endif

namespace {

// The name the program was started by, without its folder ("as" in the build
// tree, "hc11-as" where it is installed).
std::string baseName(const char* argv0) {
    const char* slash = argv0 ? std::strrchr(argv0, '/') : nullptr;
    return slash ? slash + 1 : argv0 && *argv0 ? argv0 : "as";
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        std::string name = baseName(argv[0]);
        if (argv[1][2] == 'v') {
            std::cout << name << " (HC11 development kit) " << KIT_VERSION << "\n";
            return 0;
        }
        std::cout << "Usage: " << name << " file.asm [more.asm ...] [-option [option ...]]\n"
                  << "Two-pass 68HC11 cross assembler (HC11 development kit " << KIT_VERSION << ").\n"
                  << "Writes the object file as Motorola S-records, named after the first file up to\n"
                  << "the first \".\" of its own name, with \".s19\", in its directory. Options, the\n"
                  << "first with a leading \"-\":\n"
                  << "  l    listing            nol  no listing\n"
                  << "  c    cycle counts       noc  no cycle counts\n"
                  << "  s    symbol table       cre  cross-reference\n"
                  << "The listing and reports go to standard output. The exit status is the number\n"
                  << "of errors (254 for 254 or more), 255 after a fatal error.\n";
        return 0;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    return as::run(args, std::cout, argc > 0 && argv[0] ? argv[0] : "as");
}
