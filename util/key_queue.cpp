// FETCHKEY, FETCHEXT, STUFFKEY.
//
// The keyboard buffer is 16 two-byte slots at 40:1E-40:3D; the head points
// at the next key to read, the tail at the next free slot, and one slot is
// always left empty so that head = tail means "no keys". STUFFKEY keeps that
// rule: it stops when the next tail would meet the head, where writing on
// would overwrite unread keys and a full wrap would make the queue look empty.
#include "util/key_queue.h"

#include "pc/bda.h"
#include "pc/machine.h"
#include "toolkit/keyboard.h"

namespace util {

namespace {

// Letters a-z upper-cased; the character after a code 0 is a scan code and stays.
void upperCase(std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\0') ++i;
        else if (s[i] >= 'a' && s[i] <= 'z') s[i] = char(s[i] - 'a' + 'A');
    }
}

// Whether allowed holds key as a whole: a character that is not a scan
// code, or a code 0 and scan code pair.
bool holds(const std::string& allowed, const std::string& key) {
    for (size_t i = 0; i < allowed.size(); ++i) {
        size_t len = allowed[i] == '\0' && i + 1 < allowed.size() ? 2 : 1;
        if (allowed.compare(i, len, key) == 0) return true;
        i += len - 1;
    }
    return false;
}

std::string nextKey() {
    std::string key;
    do tk::INKEYX(key, 0);  // an empty poll gives the machine an idle turn
    while (key.empty());
    return key;
}

}  // namespace

std::string FETCHKEY(std::string& allowed) {
    upperCase(allowed);
    if (allowed.empty()) return {};
    for (;;) {
        std::string key = nextKey();
        upperCase(key);
        if (holds(allowed, key)) return key;
    }
}

int16_t FETCHEXT(const std::string& allowed) {
    if (allowed.empty()) return 0;
    for (;;) {
        std::string key = nextKey();
        if (key.size() == 2 && allowed.find(key[1]) != std::string::npos) return int16_t(uint8_t(key[1]));
    }
}

void STUFFKEY(const std::string& keys) {
    using namespace pc::bda;
    pc::Machine& m = pc::machine();
    // Offsets 30 to 60 in segment 40h; a tail outside them restarts at the first slot.
    auto wrap = [](int t) { return t > kKbdBufferEnd - 2 || t < kKbdBufferStart ? int(kKbdBufferStart) : t; };
    if (keys.empty()) return;
    int t = wrap(peek(m, kKbdTail));
    const int head = peek(m, kKbdHead);
    for (char c : keys) {
        int next = wrap(t + 2);
        if (next == head) break;  // full: the rest is dropped
        poke(m, uint16_t(t), uint8_t(c));
        poke(m, uint16_t(t + 1), 0);  // no scan code (a stale one could make 224 read as an extended key)
        t = next;
    }
    poke(m, kKbdTail, uint8_t(t));
}

}  // namespace util
