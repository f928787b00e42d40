// Scripted keys and screen read-back for tests. See headless.h.
#include "pc/headless.h"

#include <cstdio>
#include <cstdlib>

#include "pc/bda.h"
#include "pc/keydecode.h"
#include "pc/machine.h"

namespace pc {

Headless& Headless::key(uint8_t ch, uint8_t scan) {
    steps_.push_back({ch, scan, {}});
    return *this;
}

Headless& Headless::text(std::string_view s) {
    for (unsigned char c : s) key(c, scanCodeOf(c));
    return *this;
}

Headless& Headless::then(Action a) {
    steps_.push_back({0, 0, std::move(a)});
    return *this;
}

Headless& Headless::atPump(uint64_t n, Action a) {
    timed_.emplace_back(n, std::move(a));
    return *this;
}

void Headless::clear() {
    steps_.clear();
    timed_.clear();
    pumps_ = keysFed_ = idlePumps_ = 0;
    idleSince_ = -1;
    beeps_ = 0;
}

void Headless::pump(Machine& m, int timeoutMs) {
    ++pumps_;
    for (size_t i = 0; i < timed_.size();) {
        if (timed_[i].first == pumps_) {
            Action a = std::move(timed_[i].second);
            timed_.erase(timed_.begin() + long(i));
            a(m);
        } else {
            ++i;
        }
    }
    // Feed the next key (running the actions in front of it) only when the
    // program has taken every key handed over before.
    while (!steps_.empty() && !m.keyWaiting()) {
        Step s = std::move(steps_.front());
        steps_.pop_front();
        if (s.action) {
            s.action(m);
            continue;
        }
        m.pushKey(s.ch, s.scan);
        ++keysFed_;
        idlePumps_ = 0;
        idleSince_ = -1;
        return;
    }
    if (!steps_.empty() || m.keyWaiting()) return;  // the program has keys to read

    // Script used up: the program waits for something that will never come.
    if (timeoutMs > 0) m.clock().sleepMicros(int64_t(timeoutMs) * 1000);
    int64_t now = m.clock().monotonicMicros();
    if (idleSince_ < 0) idleSince_ = now;
    ++idlePumps_;
    if (idlePumps_ >= starvePolls_ || now - idleSince_ >= starveMicros_) {
        char why[160];
        std::snprintf(why, sizeof why,
                      "Headless: the key script is used up and the program is still waiting "
                      "(%llu polls, %.1f s of clock time, %llu keys fed)",
                      (unsigned long long)idlePumps_, double(now - idleSince_) / 1e6, (unsigned long long)keysFed_);
        idlePumps_ = 0;
        idleSince_ = -1;
        if (starved_) {
            starved_(why);
        } else {
            std::fprintf(stderr, "%s\n", why);
            std::abort();
        }
    }
}

// ---- screen read-back ---------------------------------------------------

uint8_t Headless::charAt(Machine& m, int row, int col) {
    return m.raw()[Machine::linear(m.videoSegment(), uint16_t((row - 1) * 160 + (col - 1) * 2))];
}

uint8_t Headless::attrAt(Machine& m, int row, int col) {
    return m.raw()[Machine::linear(m.videoSegment(), uint16_t((row - 1) * 160 + (col - 1) * 2 + 1))];
}

std::string Headless::rowText(Machine& m, int row) {
    std::string s(80, ' ');
    for (int c = 1; c <= 80; ++c) s[size_t(c - 1)] = char(charAt(m, row, c));
    return s;
}

std::string Headless::screenText(Machine& m) {
    std::string out;
    for (int r = 1; r <= 25; ++r) {
        std::string s = rowText(m, r);
        size_t end = s.find_last_not_of(std::string_view(" \0", 2));
        s.resize(end == std::string::npos ? 0 : end + 1);
        for (char& c : s)
            if (c == '\0') c = ' ';
        if (r > 1) out += '\n';
        out += s;
    }
    size_t end = out.find_last_not_of('\n');
    out.resize(end == std::string::npos ? 0 : end + 1);
    return out;
}

std::string Headless::attrRowHex(Machine& m, int row) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (int c = 1; c <= 80; ++c) {
        uint8_t a = attrAt(m, row, c);
        s += kHex[a >> 4];
        s += kHex[a & 15];
    }
    return s;
}

std::pair<int, int> Headless::cursor(Machine& m) {
    return {bda::cursorRow(m) + 1, bda::cursorCol(m) + 1};
}

}  // namespace pc
