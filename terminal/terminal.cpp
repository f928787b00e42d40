// Terminal front end: taking over and giving back the terminal, signals,
// reading keys. Drawing is in terminal_render.cpp.
//
// The restore on a signal cannot call ncurses (not async-signal-safe), so
// start() prepares the bytes that leave the full-screen mode (attributes off,
// cursor shown, keypad mode off, alternate screen left) and the terminal modes
// saved before ncurses changed them; the handler writes the one and sets the
// other, puts the default action back and raises the signal again.
#include "terminal/terminal.h"

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include "pc/machine.h"

namespace pc {

static_assert(keycode::Down == KEY_DOWN && keycode::Up == KEY_UP && keycode::Left == KEY_LEFT &&
              keycode::Right == KEY_RIGHT && keycode::Home == KEY_HOME && keycode::Backspace == KEY_BACKSPACE &&
              keycode::F0 == KEY_F0 && keycode::Del == KEY_DC && keycode::Ins == KEY_IC &&
              keycode::PgDn == KEY_NPAGE && keycode::PgUp == KEY_PPAGE && keycode::Enter == KEY_ENTER &&
              keycode::KeypadHome == KEY_A1 && keycode::KeypadPgUp == KEY_A3 && keycode::KeypadCentre == KEY_B2 &&
              keycode::KeypadEnd == KEY_C1 && keycode::KeypadPgDn == KEY_C3 && keycode::BackTab == KEY_BTAB &&
              keycode::End == KEY_END && keycode::ShiftDel == KEY_SDC && keycode::ShiftEnd == KEY_SEND &&
              keycode::ShiftHome == KEY_SHOME && keycode::ShiftLeft == KEY_SLEFT &&
              keycode::ShiftRight == KEY_SRIGHT && keycode::Resize == KEY_RESIZE,
              "key codes must be curses' own");
static_assert(keycode::CtrlLeft > KEY_MAX, "our own key codes lie above curses' range");

namespace {

// Sequences bound to key codes: the modified keys curses has no fixed code for,
// and the Home/End forms some terminals send that their description lacks.
struct Binding {
    const char* sequence;
    int code;
};
constexpr Binding kBindings[] = {
    {"\033[1;5D", keycode::CtrlLeft}, {"\033[1;5C", keycode::CtrlRight}, {"\033[1;5F", keycode::CtrlEnd},
    {"\033[4;5~", keycode::CtrlEnd},  {"\033[1;5H", keycode::CtrlHome},  {"\033[1;5A", keycode::CtrlUp},
    {"\033[1;5B", keycode::CtrlDown}, {"\033[5;5~", keycode::CtrlPgUp},  {"\033[6;5~", keycode::CtrlPgDn},
    {"\033[3;5~", keycode::CtrlDel},  {"\033[2;5~", keycode::CtrlIns},   {"\033[1~", KEY_HOME},
    {"\033[4~", KEY_END},             {"\033[7~", KEY_HOME},             {"\033[8~", KEY_END},
    {"\033[H", KEY_HOME},             {"\033[F", KEY_END},               {"\033OH", KEY_HOME},
    {"\033OF", KEY_END},
};

// Extended key names from the terminal description that curses numbers at
// run time (above KEY_MAX).
struct NamedKey {
    const char* name;
    int code;
};
constexpr NamedKey kNamedKeys[] = {
    {"kLFT5", keycode::CtrlLeft}, {"kRIT5", keycode::CtrlRight}, {"kEND5", keycode::CtrlEnd},
    {"kHOM5", keycode::CtrlHome}, {"kUP5", keycode::CtrlUp},     {"kDN5", keycode::CtrlDown},
    {"kPRV5", keycode::CtrlPgUp}, {"kNXT5", keycode::CtrlPgDn},  {"kDC5", keycode::CtrlDel},
    {"kIC5", keycode::CtrlIns},
};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// State the signal handler and the exit hook reach. Set by start() before the
// handlers are installed; the handler only reads it.
Terminal* g_active = nullptr;
char g_restore[512];
size_t g_restoreLength = 0;
termios g_shellModes{};
struct sigaction g_previous[sizeof(kSignals) / sizeof(kSignals[0])];

extern "C" void restoreOnSignal(int sig) {
    if (g_restoreLength > 0) {
        ssize_t ignored = write(STDOUT_FILENO, g_restore, g_restoreLength);
        (void)ignored;
    }
    tcsetattr(STDOUT_FILENO, TCSANOW, &g_shellModes);
    signal(sig, SIG_DFL);
    raise(sig);
}

extern "C" void restoreAtExit() {
    if (g_active) g_active->stop();
}

bool utf8Locale() {
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

// The character type must be UTF-8, or ncursesw draws blanks for box
// characters. Only LC_CTYPE is set: number formatting stays in the C locale.
void chooseLocale() {
    if (std::setlocale(LC_CTYPE, "") && utf8Locale()) return;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name) && utf8Locale()) return;
}

void appendCapability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (!s || s == reinterpret_cast<char*>(-1)) return;
    size_t n = std::strlen(s);
    if (g_restoreLength + n > sizeof g_restore) return;
    std::memcpy(g_restore + g_restoreLength, s, n);
    g_restoreLength += n;
}

// The bytes that leave full-screen mode: cursor to the bottom line, attributes
// off, cursor visible, keypad mode off, alternate screen left.
void prepareRestore(int rows) {
    g_restoreLength = 0;
    char* cup = tigetstr(const_cast<char*>("cup"));
    if (cup && cup != reinterpret_cast<char*>(-1)) {
        const char* moved = tiparm(cup, rows - 1, 0);
        if (moved && g_restoreLength + std::strlen(moved) < sizeof g_restore) {
            std::memcpy(g_restore, moved, std::strlen(moved));
            g_restoreLength = std::strlen(moved);
        }
    }
    for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) appendCapability(cap);
}

}  // namespace

Terminal::~Terminal() { stop(); }

bool Terminal::start() {
    if (active_ || g_active) return false;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    if (tcgetattr(STDOUT_FILENO, &g_shellModes) != 0) return false;
    chooseLocale();
    SCREEN* s = newterm(nullptr, stdout, stdin);
    if (!s) return false;
    screen_ = s;
    set_term(s);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(kSequenceWaitMs);  // after newterm: an ESCDELAY variable would override an earlier call
    for (const Binding& b : kBindings) {
        define_key(b.sequence, 0);
        define_key(b.sequence, b.code);
    }
    initColours();
    getmaxyx(stdscr, termRows_, termCols_);
    prepareRestore(termRows_);

    active_ = true;
    g_active = this;
    static bool exitHookInstalled = false;
    if (!exitHookInstalled) exitHookInstalled = std::atexit(restoreAtExit) == 0;
    struct sigaction sa {};
    sa.sa_handler = restoreOnSignal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        // A signal ignored by whoever started us (nohup, a background job) stays ignored.
        sigaction(kSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &sa, nullptr);
    }

    view_ = View::None;
    forceRedraw_ = true;
    cursor_ = Cursor{};
    shownVisibility_ = -1;
    return true;
}

void Terminal::stop() noexcept {
    if (!active_) return;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    curs_set(1);
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
    screen_ = nullptr;
    active_ = false;
    g_active = nullptr;
    g_restoreLength = 0;
}

void Terminal::beep() {
    if (active_) ::beep();
}

// ---- input ----------------------------------------------------------------

int Terminal::Source::get(int waitMs) {
    if (!back_.empty()) {
        int u = back_.back();
        back_.pop_back();
        return u;
    }
    for (;;) {
        wtimeout(stdscr, waitMs);
        wint_t wc = 0;
        int r = wget_wch(stdscr, &wc);
        if (r == ERR) return kNoInput;
        if (r != KEY_CODE_YES) return int(wc);
        int code = int(wc);
        if (code == KEY_RESIZE) {
            resized = true;
            continue;
        }
        if (code > KEY_MAX && code < keycode::CtrlLeft) {
            const char* name = keyname(code);
            for (const NamedKey& k : kNamedKeys)
                if (name && std::strcmp(name, k.name) == 0) code = k.code;
        }
        return kKeyBase + code;
    }
}

// Moves every waiting key into the keyboard buffer. True when input was read.
bool Terminal::drain(Machine& m) {
    bool any = false;
    for (int n = 0; n < 256; ++n) {
        if (hasPending_) {
            if (!m.pushKey(pending_.ch, pending_.scan)) break;  // still full: keep it
            hasPending_ = false;
            any = true;
            continue;
        }
        PcKey k;
        Decoded d = decodeKey(source_, k);
        if (d == Decoded::Nothing) break;
        any = true;
        if (d == Decoded::Key && !m.pushKey(k.ch, k.scan)) {
            pending_ = k;
            hasPending_ = true;
            break;
        }
    }
    return any;
}

// The terminal went away: nothing can be shown or read any more.
void Terminal::hangUp() { std::exit(1); }

void Terminal::pump(Machine& m, int timeoutMs) {
    if (!active_) return;
    render(m);
    bool got = drain(m);
    if (!got && timeoutMs > 0) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // With a key held back for a full buffer, only sleep: input is waiting anyway.
        int r = poll(hasPending_ ? nullptr : &p, hasPending_ ? 0 : 1, timeoutMs);
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) hangUp();
        got = drain(m);
        if (r > 0 && !hasPending_ && !got) {
            // Readable but nothing to read: end of file, or a hang-up reported as input.
            if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) || ++readableButEmpty_ > 1000) hangUp();
        } else {
            readableButEmpty_ = 0;
        }
    }
    if (source_.resized) {
        source_.resized = false;
        forceRedraw_ = true;
        getmaxyx(stdscr, termRows_, termCols_);
        sigset_t block, old;
        sigemptyset(&block);
        for (int sig : kSignals) sigaddset(&block, sig);
        sigprocmask(SIG_BLOCK, &block, &old);  // the handler must not see half a string
        prepareRestore(termRows_);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        render(m);
    }
}

}  // namespace pc
