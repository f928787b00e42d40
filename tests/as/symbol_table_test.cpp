// The symbol table on its own: names compared whole and exactly around the
// part kept in the slot, growth past many resizes, and the sorted walk.
//
// Every name is handed over in a heap block of exactly its length, so a
// sanitizer build catches a hash or comparison that reads past a name.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "as/symbol_table.h"

namespace {

// A name in its own heap block of exactly name.size() bytes.
class ExactName {
public:
    explicit ExactName(const std::string& name) : bytes_(new char[name.size() + (name.empty() ? 1 : 0)]), size_(name.size()) {
        std::copy(name.begin(), name.end(), bytes_.get());
    }
    std::string_view view() const { return std::string_view(bytes_.get(), size_); }

private:
    std::unique_ptr<char[]> bytes_;
    size_t size_;
};

int find(const as::SymbolTable& table, const std::string& name, uint16_t* value = nullptr) {
    ExactName exact(name);
    return table.find(exact.view(), value);
}

int insert(as::SymbolTable& table, const std::string& name, uint16_t value) {
    ExactName exact(name);
    return table.insert(exact.view(), value, 1);
}

constexpr size_t kInline = as::SymbolTable::kInlineName;

TEST(SymbolTable, NamesThatDifferAnywhereAreDifferentSymbols) {
    const std::string a52(kInline, 'a');
    // Pairs of names that share all but one byte or differ only in length,
    // on both sides of the part of a name kept in the slot.
    const std::vector<std::string> names = {
        "a", "b", "A", "ab", "abc", "abcdefg", "abcdefgh", "abcdefgi", "abcdefghi",
        "L1", "L10", "L100", "L1000000", "L1000001", "L10000000",
        "MOTOR_CONTROL_LIMIT_000123", "MOTOR_CONTROL_LIMIT_000124", "MOTOR_CONTROL_LIMIT_00012",
        std::string("\xff\xfe\x80", 3), std::string("\xff\xfe\x81", 3),
        a52.substr(1), a52, a52 + "a", a52 + "b", "b" + a52.substr(1), a52.substr(1) + "b",
        a52 + a52, a52 + a52 + "x", a52 + a52.substr(1) + "y", std::string(126, 'z'), std::string(125, 'z') + "y",
        std::string(300, 'q'), std::string(299, 'q') + "r", std::string(301, 'q'),
    };
    as::SymbolTable table;
    table.clear();
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_EQ(find(table, names[i]), -1);
        EXPECT_EQ(insert(table, names[i], static_cast<uint16_t>(0x1000 + i)), static_cast<int>(i));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        uint16_t value = 0;
        EXPECT_EQ(find(table, names[i], &value), static_cast<int>(i));
        EXPECT_EQ(value, 0x1000 + i);
        EXPECT_EQ(table.name(static_cast<int>(i)), names[i]);
    }
    // Near misses of every name: one byte changed at its start, middle or
    // end, one byte more, one byte less.
    for (const std::string& name : names) {
        for (size_t at : {size_t{0}, name.size() / 2, name.size() - 1}) {
            std::string changed = name;
            changed[at] = static_cast<char>(changed[at] ^ 0x40);
            if (std::find(names.begin(), names.end(), changed) == names.end()) {
                EXPECT_EQ(find(table, changed), -1) << "changed byte " << at << " of " << name;
            }
        }
        for (const std::string& other : {name + "_", name.substr(0, name.size() - 1)}) {
            if (std::find(names.begin(), names.end(), other) == names.end()) {
                EXPECT_EQ(find(table, other), -1) << other;
            }
        }
    }
}

TEST(SymbolTable, HundredsOfThousandsOfSymbolsAreAllFoundAfterGrowing) {
    as::SymbolTable table;
    table.clear();      // the smallest table: it grows many times
    constexpr int kCount = 300000;
    auto name_of = [](int i) {
        static const char* const kShapes[] = {"L%06d", "loop%d", "HANDLE_COMMAND_FOR_A_VERY_LONG_NAME_PAST_THE_SLOT_%07d", "z%d"};
        char buf[96];
        std::snprintf(buf, sizeof buf, kShapes[i % 4], i);
        return std::string(buf);
    };
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(insert(table, name_of(i), static_cast<uint16_t>(i * 7)), i);
    EXPECT_EQ(table.size(), kCount);
    for (int i = 0; i < kCount; ++i) {
        uint16_t value = 0;
        ASSERT_EQ(find(table, name_of(i), &value), i) << name_of(i);
        ASSERT_EQ(value, static_cast<uint16_t>(i * 7));
        ASSERT_EQ(table.at(i).value, static_cast<uint16_t>(i * 7));
    }
    for (int i = kCount; i < 2 * kCount; ++i) ASSERT_EQ(find(table, name_of(i)), -1) << name_of(i);
}

TEST(SymbolTable, ClearForgetsEverySymbolWhateverRoomItKeeps) {
    as::SymbolTable table;
    table.clear();
    insert(table, "first", 1);
    insert(table, "second", 2);
    for (size_t expected : {size_t{0}, size_t{10}, size_t{100000}}) {
        SCOPED_TRACE(expected);
        table.clear(expected);
        EXPECT_EQ(table.size(), 0);
        EXPECT_EQ(find(table, "first"), -1);
        EXPECT_EQ(insert(table, "second", 3), 0);
        uint16_t value = 0;
        EXPECT_EQ(find(table, "second", &value), 0);
        EXPECT_EQ(value, 3);
    }
}

TEST(SymbolTable, SortedWalksTheNamesInUnsignedByteOrder) {
    as::SymbolTable table;
    table.clear();
    const std::vector<std::string> names = {"b", "a", std::string(60, 'a') + "b", std::string(60, 'a'), "\xe9t\xe9", "Z", "_x", ".y"};
    for (size_t i = 0; i < names.size(); ++i) insert(table, names[i], static_cast<uint16_t>(i));
    std::vector<std::string> walked;
    for (int i : table.sorted()) walked.emplace_back(table.name(i));
    const std::vector<std::string> expected = {
        ".y", "Z", "_x", "a", std::string(60, 'a'), std::string(60, 'a') + "b", "b", "\xe9t\xe9"};
    EXPECT_EQ(walked, expected);
}

}  // namespace
