/*
 * Turns a region name into the address range a read covers, using the part's table entry. Fixed
 * names map to the part's RAM, register block, EEPROM, EPROM or CONFIG byte, and give an error for
 * a part that lacks one. Any other name is tried as a START-END pair of hex numbers of at most
 * four digits, each with an optional $ or 0x prefix. needsConfig tells the caller when CONFIG must
 * be read first, because a movable EEPROM's base depends on that byte.
 */
#include "hc11prog/region.h"

#include <cstdlib>

namespace hc11prog {

bool needsConfig(const std::string& name, const parts::PartMap& part) {
    return name == "eeprom" && part.eepromMovable;
}

namespace {

std::optional<long> hexValue(std::string s) {
    if (!s.empty() && s[0] == '$') s.erase(0, 1);
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.erase(0, 2);
    if (s.empty() || s.size() > 4) return std::nullopt;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 16);
    // Trailing characters that are not hex make the number invalid.
    if (*end != '\0') return std::nullopt;
    return v;
}

}  // namespace

std::optional<Range> regionOf(const std::string& name, const parts::PartMap& part, uint8_t configValue,
                              std::string& error) {
    const std::string who = std::string(part.name);
    if (name == "ram") return Range{part.ramBase, part.ramSize};
    if (name == "registers") return Range{part.regBase, kRegisterBlock};
    if (name == "eeprom") {
        if (part.eepromSize == 0) return error = "the " + who + " has no EEPROM", std::nullopt;
        return Range{parts::eepromBaseFor(part, configValue), part.eepromSize};
    }
    if (name == "eprom") {
        if (part.epromSize == 0) return error = "the " + who + " has no EPROM", std::nullopt;
        return Range{part.epromBase, part.epromSize};
    }
    if (name == "config") {
        if (!part.hasConfig) return error = "the " + who + " has no CONFIG register", std::nullopt;
        return Range{uint16_t(part.regBase + parts::reg::CONFIG), 1};
    }
    const size_t dash = name.find('-');
    if (dash != std::string::npos) {
        auto a = hexValue(name.substr(0, dash)), b = hexValue(name.substr(dash + 1));
        // The end is inclusive: B600-B7FF gives first $B600 and count $200 (512). A reversed pair
        // falls through to the error.
        if (a && b && *a <= *b) return Range{uint16_t(*a), int(*b - *a + 1)};
    }
    error = "no such region: '" + name + "' (ram, eeprom, eprom, config, registers or START-END in hex)";
    return std::nullopt;
}

}  // namespace hc11prog
