// Instruction and pseudo-operation rows, and the binary search over them
// by names packed into 64-bit keys.
#include "as/mnemonics.h"

#include <array>
#include <bit>
#include <cstring>

namespace as {

namespace {

using E = MnemonicEntry;

// Rows are kept in unsigned byte order of their names, which the static_asserts below enforce, so
// a new row must go in its sorted place. Some names are aliases with identical class and opcode:
// bhs and bcc, asl and lsl, lda and ldaa all resolve to the same encoding.
constexpr std::array kInstructions = {
    E{"aba", INHERENT, 0x1B, 2},      E{"abx", INHERENT, 0x3A, 3},      E{"aby", INHERENT_Y, 0x3A, 4},
    E{"adca", GENERAL, 0x89, 2},      E{"adcb", GENERAL, 0xC9, 2},      E{"adda", GENERAL, 0x8B, 2},
    E{"addb", GENERAL, 0xCB, 2},      E{"addd", GENERAL_16, 0xC3, 4},   E{"anda", GENERAL, 0x84, 2},
    E{"andb", GENERAL, 0xC4, 2},      E{"asl", MEMORY, 0x68, 6},        E{"asla", INHERENT, 0x48, 2},
    E{"aslb", INHERENT, 0x58, 2},     E{"asld", INHERENT, 0x05, 3},     E{"asr", MEMORY, 0x67, 6},
    E{"asra", INHERENT, 0x47, 2},     E{"asrb", INHERENT, 0x57, 2},     E{"bcc", BRANCH, 0x24, 3},
    E{"bclr", BIT_SET_CLEAR, 0x1D, 6}, E{"bcs", BRANCH, 0x25, 3},       E{"beq", BRANCH, 0x27, 3},
    E{"bge", BRANCH, 0x2C, 3},        E{"bgt", BRANCH, 0x2E, 3},        E{"bhi", BRANCH, 0x22, 3},
    E{"bhs", BRANCH, 0x24, 3},        E{"bita", GENERAL, 0x85, 2},      E{"bitb", GENERAL, 0xC5, 2},
    E{"ble", BRANCH, 0x2F, 3},        E{"blo", BRANCH, 0x25, 3},        E{"bls", BRANCH, 0x23, 3},
    E{"blt", BRANCH, 0x2D, 3},        E{"bmi", BRANCH, 0x2B, 3},        E{"bne", BRANCH, 0x26, 3},
    E{"bpl", BRANCH, 0x2A, 3},        E{"bra", BRANCH, 0x20, 3},        E{"brclr", BIT_BRANCH, 0x1F, 6},
    E{"brn", BRANCH, 0x21, 3},        E{"brset", BIT_BRANCH, 0x1E, 6},  E{"bset", BIT_SET_CLEAR, 0x1C, 6},
    E{"bsr", BRANCH, 0x8D, 6},        E{"bvc", BRANCH, 0x28, 3},        E{"bvs", BRANCH, 0x29, 3},
    E{"cba", INHERENT, 0x11, 2},      E{"clc", INHERENT, 0x0C, 2},      E{"cli", INHERENT, 0x0E, 2},
    E{"clr", MEMORY, 0x6F, 6},        E{"clra", INHERENT, 0x4F, 2},     E{"clrb", INHERENT, 0x5F, 2},
    E{"clv", INHERENT, 0x0A, 2},      E{"cmpa", GENERAL, 0x81, 2},      E{"cmpb", GENERAL, 0xC1, 2},
    E{"cmpd", D_COMPARE, 0x83, 5},    E{"cmpx", X_REGISTER, 0x8C, 4},   E{"cmpy", Y_REGISTER, 0x8C, 5},
    E{"com", MEMORY, 0x63, 6},        E{"coma", INHERENT, 0x43, 2},     E{"comb", INHERENT, 0x53, 2},
    E{"cpd", D_COMPARE, 0x83, 5},     E{"cpx", X_REGISTER, 0x8C, 4},    E{"cpy", Y_REGISTER, 0x8C, 5},
    E{"daa", INHERENT, 0x19, 2},      E{"dec", MEMORY, 0x6A, 6},        E{"deca", INHERENT, 0x4A, 2},
    E{"decb", INHERENT, 0x5A, 2},     E{"des", INHERENT, 0x34, 3},      E{"dex", INHERENT, 0x09, 3},
    E{"dey", INHERENT_Y, 0x09, 4},    E{"eora", GENERAL, 0x88, 2},      E{"eorb", GENERAL, 0xC8, 2},
    E{"fdiv", INHERENT, 0x03, 41},    E{"idiv", INHERENT, 0x02, 41},    E{"inc", MEMORY, 0x6C, 6},
    E{"inca", INHERENT, 0x4C, 2},     E{"incb", INHERENT, 0x5C, 2},     E{"ins", INHERENT, 0x31, 3},
    E{"inx", INHERENT, 0x08, 3},      E{"iny", INHERENT_Y, 0x08, 4},    E{"jmp", MEMORY, 0x6E, 3},
    E{"jsr", NO_IMMEDIATE, 0x8D, 4},  E{"lda", GENERAL, 0x86, 2},       E{"ldaa", GENERAL, 0x86, 2},
    E{"ldab", GENERAL, 0xC6, 2},      E{"ldad", GENERAL_16, 0xCC, 3},   E{"ldb", GENERAL, 0xC6, 2},
    E{"ldd", GENERAL_16, 0xCC, 3},    E{"lds", GENERAL_16, 0x8E, 3},    E{"ldx", X_REGISTER, 0xCE, 3},
    E{"ldy", Y_REGISTER, 0xCE, 4},    E{"lsl", MEMORY, 0x68, 6},        E{"lsla", INHERENT, 0x48, 2},
    E{"lslb", INHERENT, 0x58, 2},     E{"lsld", INHERENT, 0x05, 3},     E{"lsr", MEMORY, 0x64, 6},
    E{"lsra", INHERENT, 0x44, 2},     E{"lsrb", INHERENT, 0x54, 2},     E{"lsrd", INHERENT, 0x04, 3},
    E{"mul", INHERENT, 0x3D, 10},     E{"neg", MEMORY, 0x60, 6},        E{"nega", INHERENT, 0x40, 2},
    E{"negb", INHERENT, 0x50, 2},     E{"nop", INHERENT, 0x01, 2},      E{"ora", GENERAL, 0x8A, 2},
    E{"oraa", GENERAL, 0x8A, 2},      E{"orab", GENERAL, 0xCA, 2},      E{"orb", GENERAL, 0xCA, 2},
    E{"psha", INHERENT, 0x36, 3},     E{"pshb", INHERENT, 0x37, 3},     E{"pshx", INHERENT, 0x3C, 4},
    E{"pshy", INHERENT_Y, 0x3C, 5},   E{"pula", INHERENT, 0x32, 4},     E{"pulb", INHERENT, 0x33, 4},
    E{"pulx", INHERENT, 0x38, 5},     E{"puly", INHERENT_Y, 0x38, 6},   E{"rol", MEMORY, 0x69, 6},
    E{"rola", INHERENT, 0x49, 2},     E{"rolb", INHERENT, 0x59, 2},     E{"ror", MEMORY, 0x66, 6},
    E{"rora", INHERENT, 0x46, 2},     E{"rorb", INHERENT, 0x56, 2},     E{"rti", INHERENT, 0x3B, 12},
    E{"rts", INHERENT, 0x39, 5},      E{"sba", INHERENT, 0x10, 2},      E{"sbca", GENERAL, 0x82, 2},
    E{"sbcb", GENERAL, 0xC2, 2},      E{"sec", INHERENT, 0x0D, 2},      E{"sei", INHERENT, 0x0F, 2},
    E{"sev", INHERENT, 0x0B, 2},      E{"sta", NO_IMMEDIATE, 0x87, 2},  E{"staa", NO_IMMEDIATE, 0x87, 2},
    E{"stab", NO_IMMEDIATE, 0xC7, 2}, E{"stad", NO_IMMEDIATE, 0xCD, 3}, E{"stb", NO_IMMEDIATE, 0xC7, 2},
    E{"std", NO_IMMEDIATE, 0xCD, 3},  E{"stop", INHERENT, 0xCF, 2},     E{"sts", NO_IMMEDIATE, 0x8F, 3},
    E{"stx", X_STORE, 0xCF, 3},       E{"sty", Y_STORE, 0xCF, 4},       E{"suba", GENERAL, 0x80, 2},
    E{"subb", GENERAL, 0xC0, 2},      E{"subd", GENERAL_16, 0x83, 4},   E{"swi", INHERENT, 0x3F, 14},
    E{"tab", INHERENT, 0x16, 2},      E{"tap", INHERENT, 0x06, 2},      E{"tba", INHERENT, 0x17, 2},
    E{"tpa", INHERENT, 0x07, 2},      E{"tst", MEMORY, 0x6D, 6},        E{"tsta", INHERENT, 0x4D, 2},
    E{"tstb", INHERENT, 0x5D, 2},     E{"tsx", INHERENT, 0x30, 3},      E{"tsy", INHERENT_Y, 0x30, 4},
    E{"txs", INHERENT, 0x35, 3},      E{"tys", INHERENT_Y, 0x35, 4},    E{"wai", INHERENT, 0x3E, 14},
    E{"xgdx", INHERENT, 0x8F, 3},     E{"xgdy", INHERENT_Y, 0x8F, 4},
};

// For these rows `opcode` holds a PseudoKind, and `cycles` is 0. Several names share one kind:
// end, nam, name, spc and ttl are all IGNORED, bsz and zmb are both ZMB, and pag and page are both
// PAGE.
constexpr std::array kPseudos = {
    E{"bsz", kPseudo, ZMB, 0},  E{"end", kPseudo, IGNORED, 0}, E{"equ", kPseudo, EQU, 0},
    E{"fcb", kPseudo, FCB, 0},  E{"fcc", kPseudo, FCC, 0},     E{"fdb", kPseudo, FDB, 0},
    E{"fill", kPseudo, FILL, 0}, E{"nam", kPseudo, IGNORED, 0}, E{"name", kPseudo, IGNORED, 0},
    E{"opt", kPseudo, OPT, 0},  E{"org", kPseudo, ORG, 0},     E{"pag", kPseudo, PAGE, 0},
    E{"page", kPseudo, PAGE, 0}, E{"rmb", kPseudo, RMB, 0},    E{"spc", kPseudo, IGNORED, 0},
    E{"ttl", kPseudo, IGNORED, 0}, E{"zmb", kPseudo, ZMB, 0},
};

// Each row must compare strictly below the next, so a duplicated name fails the build just as an
// out-of-order one does. Comparison is string_view ordering, which compares characters as unsigned
// char.
template <size_t N>
constexpr bool strictly_sorted(const std::array<E, N>& t) {
    for (size_t i = 1; i < N; ++i)
        if (!(t[i - 1].name < t[i].name)) return false;
    return true;
}

// The counts are fixed here as well, so adding or removing a row means updating both the count and
// the sort position.
static_assert(kInstructions.size() == 155, "the instruction table has 155 rows");
static_assert(kPseudos.size() == 17, "the pseudo-operation table has 17 rows");
static_assert(strictly_sorted(kInstructions), "instruction rows must be sorted and unique");
static_assert(strictly_sorted(kPseudos), "pseudo-operation rows must be sorted and unique");

// A name of up to 8 bytes as one number: its bytes from the most significant
// end, zero padded. Names hold no NUL, so these numbers sort exactly as the
// names do in unsigned byte order (a prefix first), and the binary search
// compares one number per step instead of a string.
constexpr uint64_t name_key(std::string_view name) {
    // For example, "abx" becomes 61 62 78 00 00 00 00 00 in hex, from the top byte down. This
    // makes "asl" sort below "asla", because its padding 00 sits against 'a'.
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i)
        key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    return key;
}

// Names longer than this would be cut short by name_key and could collide with another row, so
// both lookups reject them before building a key.
constexpr size_t kLongestName = 8;

// Empty names are rejected because index_of reads name[0]. A NUL inside a name would be
// indistinguishable from the zero padding of its key.
template <size_t N>
constexpr bool names_fit(const std::array<E, N>& t) {
    for (const E& e : t)
        if (e.name.empty() || e.name.size() > kLongestName || e.name.find('\0') != std::string_view::npos)
            return false;
    return true;
}

static_assert(names_fit(kInstructions) && names_fit(kPseudos), "names must be 1 to 8 bytes without NUL");

// The keys of a table in row order, followed by `span` keys larger than any
// name, and where each first byte's rows begin. The rows sharing a first
// byte are at most `span` (a power of two), so the binary search starts from
// that block and takes log2(span) steps.
template <size_t N>
struct KeyIndex {
    // The number of all-ones keys appended after the rows. A search starting anywhere up to row N
    // reads at most span - 1 keys ahead, which stays inside the array as long as span does not
    // exceed this limit.
    static constexpr size_t kSpanLimit = 64;
    std::array<uint64_t, N + kSpanLimit> keys{};
    // The row index where names starting with each byte begin. For a byte that no name starts
    // with, it is the next row with a larger first byte, or N. The type is uint8_t, so tables must
    // have fewer than 256 rows.
    std::array<uint8_t, 256> first{};
    // The smallest power of two that is at least the largest first-byte block. The instruction
    // table's largest block is the 25 names starting with 'b', which makes span 32 and the search
    // 5 steps. For the pseudo-operation table, the 4 'f' names make it 4.
    size_t span = 1;
};

template <size_t N>
constexpr KeyIndex<N> index_of(const std::array<E, N>& t) {
    KeyIndex<N> x;
    for (size_t i = 0; i < x.keys.size(); ++i) x.keys[i] = i < N ? name_key(t[i].name) : ~uint64_t{0};
    size_t row = 0;
    for (size_t byte = 0; byte < 256; ++byte) {
        while (row < N && static_cast<unsigned char>(t[row].name[0]) < byte) ++row;
        x.first[byte] = static_cast<uint8_t>(row);
        size_t end = row;
        while (end < N && static_cast<unsigned char>(t[end].name[0]) == byte) ++end;
        while (x.span < end - row) x.span *= 2;
    }
    return x;
}

template <size_t N>
constexpr bool keys_ascend(const KeyIndex<N>& x) {
    for (size_t i = 1; i < N; ++i)
        if (!(x.keys[i - 1] < x.keys[i])) return false;
    // The key order is checked again here to confirm that packing keeps the name order. The row
    // count and span are checked because `first` is 8-bit and the padding covers only kSpanLimit
    // keys.
    return N < 256 && x.span <= KeyIndex<N>::kSpanLimit;
}

// Both indexes are built at compile time, so lookups do no setup at run time.
constexpr auto kInstructionIndex = index_of(kInstructions);
constexpr auto kPseudoIndex = index_of(kPseudos);

static_assert(keys_ascend(kInstructionIndex) && keys_ascend(kPseudoIndex), "keys must sort as the names do");

// Binary search over the sorted keys of one first byte's block: halves the
// range without a branch on the comparison, then checks the one row left.
template <size_t N>
const E* search(const std::array<E, N>& table, const KeyIndex<N>& x, uint64_t key, size_t length) {
    // The top byte of the key is the name's first byte, which selects where its block starts.
    const uint64_t* base = x.keys.data() + x.first[key >> 56];
    // The steps span/2, span/4, down to 1 add up to at most span - 1. base ends on the last key at
    // or below the search key, or stays at the block start when every key there is larger.
    for (size_t step = x.span / 2; step > 0; step /= 2) base = base[step] <= key ? base + step : base;
    // The padding keys past the last row are all ones, as is the key of a
    // name of eight FFh bytes: a match there is no row.
    const size_t i = static_cast<size_t>(base - x.keys.data());
    // When the name's first byte begins no row, base sits on a larger key and the comparison fails
    // here.
    if (i >= N || *base != key) return nullptr;
    const E& row = table[i];
    // A key cannot tell "abx" apart from "abx" followed by a NUL, because both pad with zero.
    // Requiring equal lengths turns such a query into a miss.
    return row.name.size() == length ? &row : nullptr;
}

// The instruction table is tried first, and the pseudo-operation table only when that search
// misses.
const E* find_by_key(uint64_t key, size_t length) {
    if (const E* e = search(kInstructions, kInstructionIndex, key, length)) return e;
    return search(kPseudos, kPseudoIndex, key, length);
}

}  // namespace

// Spans over the static arrays, valid for the whole run.
std::span<const MnemonicEntry> instruction_table() { return kInstructions; }
std::span<const MnemonicEntry> pseudo_table() { return kPseudos; }

const MnemonicEntry* find_mnemonic(std::string_view name) {
    // An empty name gets key 0, and since no row's key is 0, it finds nothing.
    if (name.size() > kLongestName) return nullptr;
    return find_by_key(name_key(name), name.size());
}

const MnemonicEntry* find_mnemonic_padded(const char* name, size_t length) {
    // A length of 0 is rejected here because the mask below would then shift by 64, which is
    // undefined for a 64-bit value.
    if (length > kLongestName || length == 0) return nullptr;
    uint64_t word;
    // memcpy reads the 8 bytes without any alignment requirement on `name`.
    std::memcpy(&word, name, sizeof word);
    // On a little-endian machine the first byte lands lowest, so it is swapped to the top to match
    // name_key's layout.
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    // Keeps only the top `length` bytes. For length 3 the mask is all ones shifted left by 40,
    // which clears the 5 bytes after the name.
    return find_by_key(word & ~uint64_t{0} << (64 - 8 * length), length);
}

}  // namespace as
