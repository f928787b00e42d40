// EOL, EOS, BOL, BOS, CLEAR over VWRITE.
#include "util/screen_clear.h"

#include <string>

#include "pc/console.h"
#include "pc/machine.h"
#include "toolkit/video.h"

namespace util {

namespace {
// count fill characters at row, col of page 0; nothing for a negative count.
void run(int32_t count, int32_t row, int32_t col, int16_t fill, int16_t attr) {
    // The check comes before the size_t cast, which would turn a negative count into a huge
    // length; a zero count still calls VWRITE with an empty text.
    if (count < 0) return;
    tk::VWRITE(std::string(size_t(count), char(uint8_t(fill))), 0, int16_t(row), int16_t(col), attr);
}

// Writes the default into the caller's variable, which is how a 0 argument comes back as 80, 32 or
// 25.
void useDefault(int16_t& v, int16_t dflt) {
    if (v == 0) v = dflt;
}

struct Cursor {
    int32_t row, col;
};
Cursor cursor() {
    pc::Console& c = pc::machine().console();
    return {c.row(), c.col()};
}
}  // namespace

void EOL(int16_t& width, int16_t& fill, int16_t attr) {
    useDefault(width, 80);
    useDefault(fill, 32);
    Cursor at = cursor();
    // Both ends are included: cursor column 75 with width 80 gives 80 - 75 + 1 = 6 characters.
    run(int32_t(width) - at.col + 1, at.row, at.col, fill, attr);
}

void EOS(int16_t& lastRow, int16_t& width, int16_t& fill, int16_t attr) {
    useDefault(lastRow, 25);
    useDefault(width, 80);
    useDefault(fill, 32);
    Cursor at = cursor();
    run(int32_t(width) - at.col + 1, at.row, at.col, fill, attr);
    // Does not run when the cursor is already on or below lastRow.
    for (int32_t r = at.row + 1; r <= lastRow; ++r) run(width, r, 1, fill, attr);
}

void BOL(int16_t& fill, int16_t attr) {
    useDefault(fill, 32);
    Cursor at = cursor();
    run(at.col, at.row, 1, fill, attr);
}

void BOS(int16_t& width, int16_t& fill, int16_t attr) {
    useDefault(width, 80);
    useDefault(fill, 32);
    Cursor at = cursor();
    run(at.col, at.row, 1, fill, attr);
    for (int32_t r = at.row - 1; r >= 1; --r) run(width, r, 1, fill, attr);
}

void CLEAR(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t fill, int16_t attr) {
    // The width is formed in 32 bits, so a reversed pair such as left 10, right 5 gives -4 and
    // those runs are skipped.
    for (int32_t r = top; r <= bottom; ++r) run(int32_t(right) - left + 1, r, left, fill, attr);
}

}  // namespace util
