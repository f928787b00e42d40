// loadall / loadall1: the programmer on the user's terminal. The COM name is
// fixed at build time (LOADALL_COM_NAME); the host device behind it is fixed
// in the PC model.
#include <cstdio>
#include <cstdlib>

#include "pc/machine.h"
#include "pc/serial.h"
#include "programmer/programmer.h"

int main() {
    std::fprintf(stderr, "%s: built without a terminal front end\n", LOADALL_COM_NAME);
    return 1;
}
