// The address ranges `read` takes by name, from the table of parts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "parts/parts.h"

namespace hc11prog {

struct Range {
    uint16_t first = 0;
    int count = 0;  // 1-65536
};

inline constexpr int kRegisterBlock = 64;

// ram, eeprom, eprom, config, registers, or START-END in hex ("B600-B7FF",
// "$B600-$B7FF"). `config` is the CONFIG byte of parts that have one.
// eeprom on a part whose EEPROM moves is where `configValue` puts it.
// Nothing, with `error` set, for a name the part lacks or a bad range.
std::optional<Range> regionOf(const std::string& name, const parts::PartMap& part, uint8_t configValue,
                              std::string& error);

// Names that need CONFIG read first.
bool needsConfig(const std::string& name, const parts::PartMap& part);

}  // namespace hc11prog
