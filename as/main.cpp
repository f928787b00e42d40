// The as program: hands its arguments to the assembler, standard output buffered.
#include <iostream>

#include "as/driver.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    return as::run(args, std::cout, argc > 0 && argv[0] ? argv[0] : "as");
}
