// The operation tables: their invariants, and what find_mnemonic finds.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "as/mnemonics.h"

namespace {

// Both tables must be strictly sorted by name, no name may occur in both, every pseudo row has
// class kPseudo with an opcode of at most 10, and the rows per class must match fixed counts.
TEST(MnemonicTable, RowsAreSortedUniqueAndClassCountsMatchTheInstructionSet) {
    std::map<int, int> per_class;
    // One set shared by both tables, so a name that appears once in each is caught as a duplicate.
    std::set<std::string_view> names;
    auto instructions = as::instruction_table();
    for (size_t i = 0; i < instructions.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(instructions[i - 1].name, instructions[i].name);
        }
        ++per_class[instructions[i].klass];
        EXPECT_TRUE(names.insert(instructions[i].name).second);
    }
    auto pseudos = as::pseudo_table();
    for (size_t i = 0; i < pseudos.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(pseudos[i - 1].name, pseudos[i].name);
        }
        EXPECT_EQ(pseudos[i].klass, as::kPseudo);
        EXPECT_LE(pseudos[i].opcode, 10);
        EXPECT_TRUE(names.insert(pseudos[i].name).second) << pseudos[i].name << " is in both tables";
    }
    // Class number to row count; the counts add up to 155 (64+24+19+8+8+13+5+2+2+2+3+1+3+1), the
    // instruction total checked below, so a row in any class missing from this map also fails the
    // comparison.
    const std::map<int, int> expected = {{0, 64}, {1, 24}, {3, 19}, {6, 8}, {13, 8}, {15, 13}, {16, 5},
                                         {17, 2}, {18, 2}, {19, 2}, {20, 3}, {21, 1}, {22, 3}, {23, 1}};
    EXPECT_EQ(per_class, expected);
    EXPECT_EQ(instructions.size(), 155u);
    EXPECT_EQ(pseudos.size(), 17u);
}

// One expected lookup; with klass -1 the lookup must return null and the other fields are not
// checked.
struct Lookup {
    const char* name;
    int klass;        // -1: not found
    int opcode;
    int cycles;
};

TEST(MnemonicTable, FindsEveryEdgeRowAndNothingElse) {
    // Aliases share one row's values ("lda" with "ldaa", "bsz" with "zmb"); names are case-exact
    // ("LDAA" misses); a longer name ("ldaaa"), a shorter one ("a") and the empty name all miss.
    const Lookup cases[] = {
        {"ldaa", 1, 0x86, 2}, {"lda", 1, 0x86, 2},   {"nop", 0, 0x01, 2},    {"aba", 0, 0x1B, 2},
        {"xgdy", 13, 0x8F, 4}, {"fcb", 35, 1, 0},    {"bsz", 35, 6, 0},      {"zmb", 35, 6, 0},
        {"page", 35, 10, 0},  {"brset", 17, 0x1E, 6}, {"sty", 23, 0xCF, 4},  {"bhs", 3, 0x24, 3},
        {"test", -1, 0, 0},   {"eor", -1, 0, 0},     {"adc", -1, 0, 0},      {"LDAA", -1, 0, 0},
        {"", -1, 0, 0},       {"ldaaa", -1, 0, 0},   {"zzz", -1, 0, 0},      {"a", -1, 0, 0},
    };
    for (const Lookup& c : cases) {
        SCOPED_TRACE(c.name);
        const as::MnemonicEntry* e = as::find_mnemonic(c.name);
        if (c.klass < 0) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->klass, c.klass);
        EXPECT_EQ(e->opcode, c.opcode);
        EXPECT_EQ(e->cycles, c.cycles);
    }
    // Each row is found at its own address, so the lookup returns a pointer into the table itself.
    for (const auto& row : as::instruction_table()) EXPECT_EQ(as::find_mnemonic(row.name), &row);
    for (const auto& row : as::pseudo_table()) EXPECT_EQ(as::find_mnemonic(row.name), &row);
}

// The scanner's form: the name sits at the start of a larger buffer and
// whatever follows it (blanks, operands, bytes of an earlier line) is ignored.
TEST(MnemonicTable, NameFollowedByOtherBytesIsFoundByItsLengthAlone) {
    // Fills 16 bytes with one of four 8-byte tails, then writes the name over the start, so only
    // the length passed in separates the name from whatever follows it.
    auto check = [](std::string_view name, const as::MnemonicEntry* expected) {
        for (const char* tail : {"\0\0\0\0\0\0\0\0", "aaaaaaaa", "\xff\xff\xff\xff\xff\xff\xff\xff", " #$12,x "}) {
            char buffer[16];
            std::memcpy(buffer, tail, 8);
            std::memcpy(buffer + 8, tail, 8);
            std::memcpy(buffer, name.data(), name.size());
            EXPECT_EQ(as::find_mnemonic_padded(buffer, name.size()), expected) << "'" << name << "' tail " << tail;
        }
    };
    for (const auto& row : as::instruction_table()) check(row.name, &row);
    for (const auto& row : as::pseudo_table()) check(row.name, &row);
    // Eight FFh bytes pack to the same key as the padding after the last row.
    for (std::string_view miss : {"", "l", "ld", "ldaaa", "ldaaaaaa", "zzzzzzzz", "LDAA", "`", "{", "aa", "xgdz",
                                  "\xff", "\xff\xff\xff\xff\xff\xff\xff\xff"})
        check(miss, nullptr);
    // A length of 9 must miss even though the first bytes spell a longer run of an existing name.
    const char nine[] = "ldaaaaaaa\0\0\0\0\0\0";
    EXPECT_EQ(as::find_mnemonic_padded(nine, 9), nullptr);
    // The view's length of 4 counts the NUL, so "lda" followed by a NUL is not taken for "lda".
    EXPECT_EQ(as::find_mnemonic(std::string_view("lda\0", 4)), nullptr);
}

}  // namespace
