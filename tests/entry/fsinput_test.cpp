// The form: stepping, Up and Down, PgUp and PgDn and leaving, driven by
// scripted keys on a headless machine.
#include "entry/fsinput.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/screen_readback.h"
#include "tests/support/menu_test_support.h"
#include "toolkit/keyboard.h"

namespace {

// One field as a case writes it: its screen row and column and its mask, whose length sets how
// many cells the field takes, as the four blank-padded cells of "xy  " show below.
struct Field {
    int16_t row, col;
    std::string mask;
};

// Holds the five parallel arrays FSINPUT takes, each indexed from 1 to the number of fields;
// vector element i - 1 lands at index i, while values and keyParams keep their defaults unless a
// case sets them.
struct Form {
    pc::Array<std::string> values;
    pc::Array<int16_t> rows, cols, keyParams;
    pc::Array<std::string> masks;
    explicit Form(const std::vector<Field>& fields)
        : values(1, int(fields.size())), rows(1, int(fields.size())), cols(1, int(fields.size())),
          keyParams(1, int(fields.size())), masks(1, int(fields.size())) {
        for (int i = 1; i <= int(fields.size()); ++i) {
            rows[i] = fields[size_t(i - 1)].row;
            cols[i] = fields[size_t(i - 1)].col;
            masks[i] = fields[size_t(i - 1)].mask;
        }
    }
};

// The three results FSINPUT hands back through its reference arguments.
struct Outcome {
    int16_t current, cursorPos;
    std::string exitKey;
};

struct FsinputTest : menutest::MachineTest {
    // Scripts the keys, then calls FSINPUT on copies of current and cursorPos so the returned
    // Outcome shows where the form left them; exitKey starts as "unset" so that a return which
    // never writes it stays visible.
    Outcome run(Form& form, int16_t count, int16_t current, int16_t cursorPos, const std::string& k) {
        keys(k);
        std::string exitKey = "unset";
        entry::FSINPUT(count, form.values, form.rows, form.cols, form.masks, current, cursorPos, exitKey,
                       form.keyParams);
        // FSINPUT must read every scripted key, so any key left over means it returned before the
        // last one.
        EXPECT_TRUE(front.scriptDone()) << "keys left over";
        return {current, cursorPos, exitKey};
    }
};

// Every move case ends on F1 so that the call returns and the case can read where it stopped.
const std::string kF1 = tk::key::ext(pc::scan::kF1);

struct MoveCase {
    const char* what;
    std::vector<Field> fields;
    int16_t count;  // 0: as many as fields
    int16_t start;
    const char* keys;
    int16_t endField;
    int16_t endCursor;
};

// Fields whose row or column is 0 or off a 25 by 80 screen, or whose mask is empty or all blanks,
// take no part: moves pass over them and wrap at the ends. With count 5 over three fields, Esc on
// field 1 wraps to 5, passes 5 and 4, which lie past the arrays, and stops on 3. Down picks in the
// next row with a field, first one starting inside the current field's span, then the nearest
// column, then the lower index.
TEST_F(FsinputTest, KeysMoveBetweenTheFieldsThatTakePart) {
    const std::vector<Field> three = {{5, 10, "????"}, {7, 10, "????"}, {9, 10, "????"}};
    const MoveCase cases[] = {
        {"Esc on field 1 goes to the last field", three, 0, 1, "<Esc><F1>", 3, 1},
        {"Enter on the last field goes to the first", three, 0, 3, "<Enter><F1>", 1, 1},
        {"Enter goes to the next field", three, 0, 1, "ab<Enter><F1>", 2, 1},
        {"current 0 starts at field 1", three, 0, 0, "<F1>", 1, 1},
        {"Esc passes over a field that takes no part",
         {{5, 10, "????"}, {0, 10, "????"}, {9, 10, "????"}}, 0, 3, "<Esc><F1>", 1, 1},
        {"Enter passes over a field with row 0", {{5, 10, "????"}, {0, 10, "????"}, {9, 10, "????"}}, 0, 1,
         "<Enter><F1>", 3, 1},
        {"Enter passes over a field with column 0", {{5, 10, "????"}, {7, 0, "????"}, {9, 10, "????"}}, 0, 1,
         "<Enter><F1>", 3, 1},
        {"Enter passes over a field with an empty mask", {{5, 10, "????"}, {7, 10, ""}, {9, 10, "????"}}, 0,
         1, "<Enter><F1>", 3, 1},
        {"Enter passes over a field whose mask is all blanks",
         {{5, 10, "????"}, {7, 10, "   "}, {9, 10, "????"}}, 0, 1, "<Enter><F1>", 3, 1},
        {"Enter passes over a field below the screen", {{5, 10, "????"}, {26, 10, "????"}, {9, 10, "????"}},
         0, 1, "<Enter><F1>", 3, 1},
        {"Enter passes over a field right of the screen",
         {{5, 10, "????"}, {7, 81, "????"}, {9, 10, "????"}}, 0, 1, "<Enter><F1>", 3, 1},
        {"Esc on field 1 passes over fields past the arrays", three, 5, 1, "<Esc><F1>", 3, 1},
        {"a start on a field out of the form goes to the next",
         {{5, 10, "????"}, {0, 10, "????"}, {9, 10, "????"}}, 0, 2, "<F1>", 3, 1},
        {"Up from the top row keeps the field and the cursor", three, 0, 1, "ab<Up><F1>", 1, 3},
        {"Down from the bottom row keeps the field and the cursor", three, 0, 3, "a<Down><F1>", 3, 2},
        {"Up goes to the row above", three, 0, 3, "ab<Up><F1>", 2, 1},
        {"Down passes over rows without a field", {{5, 10, "????"}, {12, 40, "??"}}, 0, 1, "<Down><F1>", 2, 1},
        {"Down takes the field starting inside the span",
         {{5, 25, "??????????"}, {6, 10, "?"}, {6, 30, "?"}}, 0, 1, "<Down><F1>", 3, 1},
        {"Down takes a field inside the span before a nearer one",
         {{5, 25, "??????????"}, {6, 22, "?"}, {6, 33, "?"}}, 0, 1, "<Down><F1>", 3, 1},
        {"Down takes the lower index on a tie (50 first)", {{5, 40, "?????"}, {6, 50, "?"}, {6, 30, "?"}}, 0,
         1, "<Down><F1>", 2, 1},
        {"Down takes the lower index on a tie (30 first)", {{5, 40, "?????"}, {6, 30, "?"}, {6, 50, "?"}}, 0,
         1, "<Down><F1>", 2, 1},
        {"Down takes the nearest column", {{5, 40, "?"}, {6, 20, "?"}, {6, 45, "?"}, {6, 60, "?"}}, 0, 1,
         "<Down><F1>", 3, 1},
        {"PgUp goes to the leftmost field of the top row",
         {{5, 30, "??"}, {5, 10, "??"}, {5, 10, "??"}, {9, 10, "??"}}, 0, 4, "<PgUp><F1>", 2, 1},
        {"PgDn goes to the rightmost field of the bottom row",
         {{5, 30, "??"}, {9, 50, "??"}, {9, 60, "??"}, {9, 60, "??"}}, 0, 1, "<PgDn><F1>", 3, 1},
        {"PgUp on the leftmost top field keeps the cursor", three, 0, 1, "a<PgUp><F1>", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp again for each row of the table gives it a fresh machine and key script.
        SetUp();
        Form form(c.fields);
        // Three fields give a count of 3; only the case that sets 5 reaches past the arrays.
        const int16_t count = c.count ? c.count : int16_t(c.fields.size());
        // Every case starts with the cursor at position 1, so an end cursor of 3 after typing "ab"
        // shows the cursor stayed where the typing left it.
        Outcome o = run(form, count, c.start, 1, c.keys);
        EXPECT_EQ(o.current, c.endField);
        EXPECT_EQ(o.cursorPos, c.endCursor);
        EXPECT_EQ(o.exitKey, kF1);
    }
}

// Field 2 starts as "12" and typing 7 on its first position makes "72"; Enter then wraps back to
// field 1, where "xy" overwrites the "ab" typed earlier, so each field keeps its last edit and F5
// leaves on field 1.
TEST_F(FsinputTest, AFunctionKeyLeavesWithTheEditStored) {
    Form form({{5, 10, "????"}, {7, 20, "99"}});
    form.values[2] = "12";
    Outcome o = run(form, 2, 1, 1, "ab<Enter>7<Enter>xy<F5>");
    // The exit key comes back as a two-character string whose first byte is NUL.
    EXPECT_EQ(o.exitKey, std::string("\0", 1) + char(63));
    EXPECT_EQ(o.current, 1);
    EXPECT_EQ(form.values[1], "xy");
    EXPECT_EQ(form.values[2], "72");
    EXPECT_EQ(menutest::cells(5, 10, 4), "xy  ");
    EXPECT_EQ(menutest::cells(7, 20, 2), "72");
}

struct EmptyCase {
    const char* what;
    std::vector<Field> fields;
    int16_t count;
};

// Each case leaves FSINPUT nothing to edit; the checks show it reads no key, sets exitKey to an
// empty string and leaves current, cursorPos, the values and the screen as they were.
TEST_F(FsinputTest, AFormWithNothingToEditReturnsUntouched) {
    const EmptyCase cases[] = {
        {"count 0", {{5, 10, "????"}}, 0},
        {"negative count", {{5, 10, "????"}}, -3},
        {"no field takes part", {{0, 10, "????"}, {7, 0, "??"}, {9, 10, ""}}, 3},
        {"every mask is blanks", {{5, 10, "  "}, {7, 10, " "}}, 2},
        {"every field is off the screen", {{26, 10, "??"}, {7, 90, "??"}, {-4, 10, "??"}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Form form(c.fields);
        for (int i = 1; i <= int(c.fields.size()); ++i) form.values[i] = "v";
        keys("<F1>");
        int16_t current = 0, cursorPos = 7;
        std::string exitKey = "unset";
        entry::FSINPUT(c.count, form.values, form.rows, form.cols, form.masks, current, cursorPos, exitKey,
                       form.keyParams);
        // One pending step means the scripted F1 was never read.
        EXPECT_EQ(front.pendingSteps(), 1u) << "a key was read";
        EXPECT_EQ(exitKey, "");
        EXPECT_EQ(current, 0);
        EXPECT_EQ(cursorPos, 7);
        for (int i = 1; i <= int(c.fields.size()); ++i) EXPECT_EQ(form.values[i], "v");
        EXPECT_EQ(pc::screenText(m), "");
    }
}

}  // namespace
