// hc11prog's talkers as the build assembled them (talkers/hc11prog.asm).
#pragma once
#include <cstdint>
#include <vector>

#include "parts/parts.h"

namespace hc11prog {

extern const std::vector<uint8_t> kTalkerHC11P;    // registers at $1000, RAM from $0000
extern const std::vector<uint8_t> kTalkerHC11PD3;  // the D3

inline const std::vector<uint8_t>& talkerFor(const parts::PartMap& part) {
    return part.alias == "D3" ? kTalkerHC11PD3 : kTalkerHC11P;
}

}  // namespace hc11prog
