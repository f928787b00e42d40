/*
 * Fits DOS, then has every machine reset install the record manager.
 */
#include "records/machine_records.h"

#include "pc/machine.h"
#include "records/record_manager.h"

namespace pc::rm {

bool fitRecordManager() {
    fitDos();
    Machine::fitAtEveryReset(installRecordManager);
    return true;
}

}  // namespace pc::rm
