/*
 * Registers installDos to run at every machine reset and reaches the per-reset DOS file state.
 */
#include "dos/machine_dos.h"

#include "dos/dos_files.h"
#include "pc/machine.h"

namespace pc {

bool fitDos() {
    Machine::fitAtEveryReset(installDos);
    return true;
}

DosFiles& dosFiles(Machine& m) { return m.state<DosFiles>(); }

}  // namespace pc
