// The record manager on the machine, fitted as DOS is (dos/machine_dos.h): a
// program that includes a record-manager header has the manager installed
// on interrupt 7Bh at every machine reset, after DOS.
#pragma once

#include "dos/machine_dos.h"

namespace pc::rm {

// Has every later machine reset install DOS and then the record manager;
// returns true.
bool fitRecordManager();
inline const bool kRecordManagerFitted = fitRecordManager();

}  // namespace pc::rm
