// STRINP: the masked line editor.
//
// Edits one field in place at the console cursor. The mask gives, position by
// position, the class of characters accepted there ("?#9@AaBb"), a blank for a
// literal position the cursor never rests on, or the class + 128 for a
// position that must be filled before the edit can be left. Insertion and
// deletion shift characters only inside the run of like mask characters that
// starts at the cursor. Empty positions show the fill character 177.
//
// Invariants: the working copy is exactly as long as the mask; the screen
// shows the working copy after every change; the cursor rests only on
// editable positions. The routine returns only through an exit key (or at
// once for a mask with no editable position).
#include "toolkit/strinp.h"

#include <algorithm>

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/scancode.h"
#include "toolkit/keyboard.h"

namespace tk {

namespace scan = pc::scan;

namespace {

constexpr char kFill = char(177);

// Ordinary exit keys and extended exit keys (scan codes), in the order tested.
constexpr unsigned char kExitExtended[] = {scan::kUp, scan::kDown, scan::kPgUp, scan::kPgDn,
                                           scan::kF1, scan::kF2,   scan::kF3,   scan::kF4,
                                           scan::kF5, scan::kF6,   scan::kF7,   scan::kF8,
                                           scan::kF9, scan::kF10};

bool isExitKey(const std::string& k) {
    if (k.size() == 1) return k[0] == 13 || k[0] == 27;
    if (k.size() == 2 && k[0] == 0)
        return std::find(std::begin(kExitExtended), std::end(kExitExtended), (unsigned char)k[1]) !=
               std::end(kExitExtended);
    return false;
}

bool isDelimiter(char c) {
    return c == ' ' || c == '.' || c == '\\' || c == '/' || c == '"' || c == kFill;
}

bool isLetter(unsigned c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(unsigned c) { return c >= '0' && c <= '9'; }

// Checks c against the class character cls; on success c holds the character
// to store (letters case-converted for A, a, B, b).
bool accepts(unsigned char cls, unsigned char& c) {
    switch (cls) {
        case '#': return isDigit(c) || c == ' ' || c == '-' || c == '.';
        case '9': return isDigit(c);
        case '@': return isDigit(c) || c == ' ';
        case 'B':
            if (c == ' ') return true;
            [[fallthrough]];
        case 'A':
            if (!isLetter(c)) return false;  // same as (c AND DFh) in A-Z
            c &= 0xDF;
            return true;
        case 'b':
            if (c == ' ') return true;
            [[fallthrough]];
        case 'a':
            if (!isLetter(c)) return false;  // same as (c OR 20h) in a-z
            c |= 0x20;
            return true;
        default: return true;  // '?' and any other class
    }
}

class Editor {
public:
    Editor(std::string& text, std::string& mask, int16_t& cursorPos, int16_t ovrTop, int16_t ovrBottom,
           int16_t insTop, int16_t insBottom, std::string& exitKey, int16_t keyParam)
        : text_(text), mask_(mask), pos_(cursorPos), exitKey_(exitKey), keyParam_(keyParam),
          con_(pc::machine().console()), ovrTop_(ovrTop), ovrBottom_(ovrBottom), insTop_(insTop),
          insBottom_(insBottom) {}

    void run();

private:
    int L() const { return int(work_.size()); }
    unsigned char maskAt(int p) const { return (unsigned char)mask_[size_t(p - 1)]; }
    char& at(int p) { return work_[size_t(p - 1)]; }
    bool literal(int p) const { return maskAt(p) == ' '; }
    bool required(int p) const { return maskAt(p) > 128; }
    int runFrom(int p) const {
        int r = 1;
        while (p + r <= L() && maskAt(p + r) == maskAt(p)) ++r;
        return r;
    }

    void clamp();
    void redraw();
    void place();
    void deleteAt(int p);
    void wordJump(int s);
    void type(unsigned char c);
    void backspace();
    bool tryExit(const std::string& key);

    std::string& text_;
    std::string& mask_;
    int16_t& pos_;
    std::string& exitKey_;
    int16_t keyParam_;
    pc::Console& con_;
    int16_t ovrTop_, ovrBottom_, insTop_, insBottom_;
    std::string work_;
    int originRow_ = 1, originCol_ = 1;
    int dir_ = 1;
    bool insert_ = false;
};

void Editor::clamp() {
    if (pos_ > L()) {
        pos_ = int16_t(L());
        ERRBUZZ();
    }
    if (pos_ < 1) {
        pos_ = 1;
        ERRBUZZ();
    }
}

void Editor::redraw() {
    con_.locate(originRow_, originCol_);
    con_.print(work_);
}

void Editor::place() {
    // Terminates: run() made sure at least one position is editable, and the
    // walk goes forwards to L, then backwards to 1, then forwards again.
    int p = pos_;
    while (literal(p)) {
        p += dir_;
        if (p >= L()) {
            p = L();
            dir_ = -1;
        }
        if (p < 1) {
            p = 1;
            dir_ = 1;
        }
    }
    pos_ = int16_t(p);
    // The console wraps a long field onto the next row; the cursor follows it.
    int cell = (originCol_ - 1) + (p - 1);
    con_.locate(originRow_ + cell / 80, cell % 80 + 1);
    if (insert_) con_.setCursorShape(insTop_, insBottom_);
    else con_.setCursorShape(ovrTop_, ovrBottom_);
    con_.setCursorVisible(true);
}

void Editor::deleteAt(int p) {
    int r = runFrom(p);
    for (int i = p; i < p + r - 1; ++i) at(i) = at(i + 1);
    at(p + r - 1) = kFill;
}

void Editor::wordJump(int s) {
    for (;;) {
        if ((pos_ == 1 && s < 0) || (pos_ == L() && s > 0)) return;
        pos_ = int16_t(std::clamp(pos_ + s, 1, L()));
        if (isDelimiter(at(pos_))) break;
    }
    pos_ = int16_t(std::clamp(pos_ + s, 1, L()));
}

void Editor::type(unsigned char c) {
    int p = pos_;
    unsigned char m = maskAt(p);
    unsigned char cls = m > 128 ? uint8_t(m - 128) : m;
    if (!accepts(cls, c) || (m > 128 && (c == ' ' || c == (unsigned char)kFill))) {
        ERRBUZZ();
        place();
        return;
    }
    if (!insert_ || p == L()) {
        at(p) = char(c);
    } else {
        int r = runFrom(p);
        for (int i = p + r - 1; i > p; --i) at(i) = at(i - 1);
        at(p) = char(c);
    }
    if (p < L()) pos_ = int16_t(p + 1);
    redraw();
    place();
}

void Editor::backspace() {
    if (pos_ == 1) {
        ERRBUZZ();
        place();
        return;
    }
    int p = pos_ - 1;
    while (literal(p)) {
        if (p == 1) {  // only literals before the cursor
            ERRBUZZ();
            place();
            return;
        }
        --p;
    }
    pos_ = int16_t(p);
    dir_ = -1;
    deleteAt(p);
    redraw();
    place();
}

// Leaves the edit unless a required position is empty.
bool Editor::tryExit(const std::string& key) {
    for (int p = 1; p <= L(); ++p) {
        if (required(p) && (at(p) == ' ' || at(p) == kFill)) {
            pos_ = int16_t(p);
            ERRBUZZ();
            place();
            return false;
        }
    }
    int last = L();
    while (last >= 1 && (at(last) == ' ' || at(last) == kFill)) --last;
    std::string result = work_.substr(0, size_t(last));
    std::replace(result.begin(), result.end(), kFill, ' ');
    con_.locate(originRow_, originCol_);
    con_.print(result + std::string(size_t(L() - last), ' '));
    text_ = result;
    exitKey_ = key;
    con_.setCursorVisible(false);
    return true;
}

void Editor::run() {
    originRow_ = con_.row();
    originCol_ = con_.col();
    insert_ = false;
    if (mask_.empty()) {
        text_.clear();
        exitKey_.clear();
        return;
    }
    work_ = text_;
    if (work_.size() < mask_.size()) work_.append(mask_.size() - work_.size(), kFill);
    if (mask_.size() < work_.size()) mask_.append(work_.size() - mask_.size(), '?');
    // No editable position: nothing can be typed and the cursor has nowhere
    // to rest, so the edit ends at once with the text unchanged.
    if (std::all_of(mask_.begin(), mask_.end(), [](char m) { return m == ' '; })) {
        exitKey_.clear();
        return;
    }
    if (std::all_of(work_.begin(), work_.end(), [](char c) { return c == ' '; }))
        std::fill(work_.begin(), work_.end(), kFill);
    if (pos_ < 1 || pos_ > L()) pos_ = 1;
    dir_ = 1;
    clamp();
    redraw();
    place();

    std::string key;
    for (;;) {
        do INKEYX(key, keyParam_);
        while (key.empty());
        con_.setCursorVisible(false);
        if (isExitKey(key)) {
            if (tryExit(key)) return;
            continue;
        }
        dir_ = 1;
        if (key.size() == 1) {
            unsigned char c = (unsigned char)key[0];
            if (c == 8) backspace();
            else if (c == 9) {
                ERRBUZZ();
                place();
            } else type(c);
            continue;
        }
        switch ((unsigned char)key[1]) {
            case scan::kLeft:
                --pos_;
                dir_ = -1;
                clamp();
                redraw();
                place();
                break;
            case scan::kRight:
                ++pos_;
                clamp();
                redraw();
                place();
                break;
            case scan::kHome:
                pos_ = 1;
                place();
                break;
            case scan::kEnd: {
                dir_ = -1;
                int p = L();
                while (p >= 1 && (at(p) == ' ' || at(p) == kFill)) --p;
                if (p >= 1) {
                    pos_ = int16_t(std::min(p + 1, L()));
                    redraw();
                } else {
                    pos_ = 1;
                }
                place();
                break;
            }
            case scan::kIns:
                insert_ = !insert_;
                place();
                break;
            case scan::kDel:
                deleteAt(pos_);
                redraw();
                place();
                break;
            case scan::kCtrlLeft:
                dir_ = -1;
                wordJump(-1);
                place();
                break;
            case scan::kCtrlRight:
                wordJump(1);
                place();
                break;
            case scan::kCtrlEnd:
                for (int p = pos_; p <= L(); ++p)
                    if (!literal(p)) at(p) = kFill;
                redraw();
                place();
                break;
            default:
                ERRBUZZ();
                place();
                break;
        }
    }
}

}  // namespace

void STRINP(std::string& text, std::string& mask, int16_t& cursorPos, int16_t ovrCursorTop, int16_t ovrCursorBottom,
            int16_t insCursorTop, int16_t insCursorBottom, std::string& exitKey, int16_t keyParam) {
    Editor(text, mask, cursorPos, ovrCursorTop, ovrCursorBottom, insCursorTop, insCursorBottom, exitKey, keyParam)
        .run();
}

}  // namespace tk
