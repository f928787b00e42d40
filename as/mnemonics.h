// The two operation tables: 155 instructions and 17 pseudo-operations.
//
// Each table is a constexpr array sorted by name in unsigned byte order
// (checked at compile time); find_mnemonic binary-searches the instruction
// table and, only when that fails, the pseudo-operation table, comparing
// names packed into 64-bit numbers (no name is longer than 8 bytes) within
// the block of rows that share the name's first byte. For an
// instruction, `opcode` is the stored opcode the encoder derives the other
// forms from and `cycles` the stored cycle count; for a pseudo-operation,
// `klass` is kPseudo and `opcode` its kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace as {

enum InstrClass : uint8_t {
    INHERENT = 0,
    GENERAL = 1,
    BRANCH = 3,
    NO_IMMEDIATE = 6,
    INHERENT_Y = 13,
    MEMORY = 15,
    GENERAL_16 = 16,
    BIT_BRANCH = 17,
    BIT_SET_CLEAR = 18,
    D_COMPARE = 19,
    X_REGISTER = 20,
    X_STORE = 21,
    Y_REGISTER = 22,
    Y_STORE = 23,
    kPseudo = 35,
};

enum PseudoKind : uint8_t {
    RMB = 0, FCB = 1, FDB = 2, FCC = 3, ORG = 4, EQU = 5, ZMB = 6, FILL = 7, OPT = 8, IGNORED = 9, PAGE = 10,
};

struct MnemonicEntry {
    std::string_view name;
    uint8_t klass;
    uint16_t opcode;
    uint8_t cycles;
};

std::span<const MnemonicEntry> instruction_table();
std::span<const MnemonicEntry> pseudo_table();

// The entry named `name` (already lower case), or nullptr.
const MnemonicEntry* find_mnemonic(std::string_view name);
// The same for a name of `length` bytes at the start of at least 8 readable
// bytes (what follows the name is ignored), as the scanner's operation field is.
const MnemonicEntry* find_mnemonic_padded(const char* name, size_t length);

}  // namespace as
