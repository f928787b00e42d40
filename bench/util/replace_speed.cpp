// REPLACE against the restart rule written out plainly (search the whole
// working text from its first character after every replacement), on the
// same texts; both must give the same text and count. Prints the CPU time of
// each and the ratio plain / REPLACE per case.
//
//   replace_speed [rounds]
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/replace.h"

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// For searches without a trailing blank and replacements that neither hold
// the search nor grow the text past its limit: steps 2 to 4 as they read.
int plain(std::string& text, const std::string& search, const std::string& replacement) {
    std::string work = text + ' ';
    int n = 0;
    for (size_t p; (p = work.find(search)) != std::string::npos; ++n) work.replace(p, search.size(), replacement);
    work.pop_back();
    text = work;
    return n;
}

struct Case {
    const char* name;
    std::string text, search, replacement;
};

std::string words(size_t length) {
    static const char* const w[] = {"the ", "part ", "takes ", "a ", "byte ", "at ", "the ", "end "};
    std::string s;
    for (size_t i = 0; s.size() < length; ++i) s += w[i % 8];
    s.resize(length);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const Case cases[] = {
        {"200 a's then 200 b's, 'ab' -> 'ba' (40000 swaps)", std::string(200, 'a') + std::string(200, 'b'), "ab", "ba"},
        {"1500 a's then 1500 b's, 'ab' -> 'ba' (2.25M swaps)", std::string(1500, 'a') + std::string(1500, 'b'), "ab",
         "ba"},
        {"10000 a's then b, 'ab' -> 'b' (10000 shrinks)", std::string(10000, 'a') + "b", "ab", "b"},
        {"30000 characters of words, 'the' -> 'THE'", words(30000), "the", "THE"},
        {"30000 characters of words, 'byte' -> 'word'", words(30000), "byte", "word"},
    };
    std::printf("%-52s %12s %12s %9s\n", "case", "REPLACE s", "plain s", "plain/ours");
    int status = 0;
    for (const Case& c : cases) {
        double ours = 1e30, theirs = 1e30;
        for (int r = 0; r < rounds; ++r) {
            std::string a = c.text, b = c.text;
            int16_t count = 0;
            double t0 = cpuSeconds();
            util::REPLACE(a, c.search, c.replacement, count);
            double t1 = cpuSeconds();
            int n = plain(b, c.search, c.replacement);
            double t2 = cpuSeconds();
            if (a != b || count != int16_t(n)) {
                std::printf("%s: REPLACE and the plain rule differ\n", c.name);
                status = 1;
            }
            ours = std::min(ours, t1 - t0);
            theirs = std::min(theirs, t2 - t1);
        }
        std::printf("%-52s %12.6f %12.6f %9.1f\n", c.name, ours, theirs, theirs / ours);
    }
    return status;
}
