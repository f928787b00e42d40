// The kit's part facts (parts/parts.h, parts/registers.h) under the names
// the simulated part uses for them: sim::PartMap, sim::findPart, sim::reg, ...
#pragma once
#include "parts/parts.h"

namespace sim {

using parts::findPart;
using parts::HandOver;
using parts::hasSecurityOption;
using parts::kConfigNosec;
using parts::kD3EpromPulseCycles;
using parts::kE9EpromPulseCycles;
using parts::kEClockHz;
using parts::kEepromPulseCycles;
using parts::kParts;
using parts::PartMap;

namespace reg = parts::reg;
namespace scsr = parts::scsr;
namespace sccr2 = parts::sccr2;
namespace pprog = parts::pprog;

}  // namespace sim
