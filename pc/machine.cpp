// The PC model's core: memory, port bus, vectors, keyboard buffer, tick
// counter and the idle turn. Devices and BIOS services live in files of their own.
#include "pc/machine.h"

#include <algorithm>

#include "pc/bda.h"
#include "pc/console.h"

namespace pc {

namespace {
// Native interrupt handlers sit at F000:E000 + index.
constexpr uint16_t kHandlerSeg = 0xF000;
// Handlers from installHandler get consecutive offsets from here in segment F000h, and interrupt()
// turns such a vector back into an index by subtracting this base.
constexpr uint16_t kHandlerBase = 0xE000;
constexpr uint32_t kRomStart = 0xF0000;

std::vector<void (*)(Machine&)>& fittedServices() {
    static std::vector<void (*)(Machine&)> services;
    return services;
}
}  // namespace

// Before the first reset, clock_ and front_ point at the machine's own host clock and null front
// end, so syncTicks() and idle() already have something to call.
Machine::Machine() : mem_(kMemorySize, 0), console_(std::make_unique<Console>(*this)) {
    clock_ = &hostClock_;
    front_ = &nullFront_;
}

FileSystem& Machine::hostFiles() {
    if (!hostFiles_) hostFiles_ = std::make_unique<HostFileSystem>();
    return *hostFiles_;
}

Machine::~Machine() = default;

// Duplicates are found by function pointer and skipped, so the first fitting fixes a service's
// place in the install order.
void Machine::fitAtEveryReset(void (*install)(Machine&)) {
    auto& services = fittedServices();
    if (std::find(services.begin(), services.end(), install) == services.end()) services.push_back(install);
}

Machine& machine() {
    static Machine m;
    return m;
}

// ---- memory -------------------------------------------------------------

void Machine::mapMemory(uint32_t first, uint32_t last, MemoryWindow* window) {
    windows_.push_back({first, last, window});
}

MemoryWindow* Machine::windowAt(uint32_t a) const {
    for (const auto& w : windows_)
        if (a >= w.first && a <= w.last) return w.window;
    return nullptr;
}

uint8_t Machine::peek(uint16_t seg, uint16_t off) {
    uint32_t a = linear(seg, off);
    // A read of any byte from the tick count through the midnight flag refreshes them first, so a
    // program polling the count sees time move.
    if (a >= bda::linear(bda::kTickCount) && a <= bda::linear(bda::kMidnightFlag)) syncTicks();
    // A byte its window does not answer reads FFh, whatever the array holds.
    if (MemoryWindow* w = windowAt(a); w && !w->answers(a)) return 0xFF;
    return mem_[a];
}

void Machine::poke(uint16_t seg, uint16_t off, uint8_t v) {
    uint32_t a = linear(seg, off);
    // Writes to the ROM are dropped; setRomByte writes past this guard.
    if (a >= kRomStart) return;
    if (MemoryWindow* w = windowAt(a)) {
        if (!w->answers(a)) return;
        // changed() fires only when the stored byte differs, so rewriting the same value tells the
        // device nothing.
        if (mem_[a] != v) {
            mem_[a] = v;
            w->changed(a);
        }
        return;
    }
    mem_[a] = v;
}

uint16_t Machine::peekw(uint16_t seg, uint16_t off) {
    // Low byte first; the offset wraps inside the segment, so a word at offset FFFFh takes its
    // high byte from offset 0.
    return uint16_t(peek(seg, off) | (peek(seg, uint16_t(off + 1)) << 8));
}
void Machine::pokew(uint16_t seg, uint16_t off, uint16_t v) {
    poke(seg, off, uint8_t(v));
    poke(seg, uint16_t(off + 1), uint8_t(v >> 8));
}

void Machine::setRomByte(uint16_t off, uint8_t v) { mem_[linear(rom::kSegment, off)] = v; }

// ---- ports --------------------------------------------------------------

Device* Machine::deviceAt(uint16_t port, const Device* skip) {
    // The first range holding the port wins, so attachFirst ranges shadow later ones; skip lets a
    // device in front find the one behind it.
    for (auto& r : ports_)
        if (port >= r.first && port <= r.last && r.dev != skip) return r.dev;
    return nullptr;
}

uint8_t Machine::in(uint16_t port) {
    Device* d = deviceAt(port);
    return d ? d->read(port) : kUnhandledPort;
}

void Machine::out(uint16_t port, uint8_t value) {
    if (Device* d = deviceAt(port)) d->write(port, value);
}

void Machine::attach(uint16_t first, uint16_t last, Device* dev) { ports_.push_back({first, last, dev}); }

void Machine::attachFirst(uint16_t first, uint16_t last, Device* dev) {
    ports_.insert(ports_.begin(), {first, last, dev});
}

void Machine::detach(const Device* dev) {
    std::erase_if(ports_, [dev](const PortRange& r) { return r.dev == dev; });
}

void Machine::detachAll() { ports_.clear(); }

// ---- interrupts ---------------------------------------------------------

FarPtr Machine::vector(uint8_t n) { return FarPtr{peekw(0, uint16_t(n * 4 + 2)), peekw(0, uint16_t(n * 4))}; }

// Entry n sits at 0:n*4 as offset word then segment word; for n = 21h that is 0:0084h and 0:0086h.
void Machine::setVector(uint8_t n, FarPtr p) {
    pokew(0, uint16_t(n * 4), p.off);
    pokew(0, uint16_t(n * 4 + 2), p.seg);
}

FarPtr Machine::installHandler(std::function<void(Regs&)> handler) {
    handlers_.push_back(std::move(handler));
    // The k-th handler since reset, counting from 0, lives at F000:E000h+k (the third at
    // F000:E002h); addresses are not reused until reset clears the list.
    return FarPtr{kHandlerSeg, uint16_t(kHandlerBase + handlers_.size() - 1)};
}

void Machine::installHandlerAt(FarPtr at, std::function<void(Regs&)> handler) {
    for (auto& p : placed_)
        if (p.at.seg == at.seg && p.at.off == at.off) {
            p.handler = std::move(handler);
            return;
        }
    placed_.push_back({at, std::move(handler)});
}

void Machine::interrupt(uint8_t number, Regs& r) {
    FarPtr v = vector(number);
    // Placed handlers are checked first, so one placed at an F000:E000h+k address takes precedence
    // over the installed handler there; an empty function makes the interrupt do nothing.
    for (auto& p : placed_)
        if (p.at.seg == v.seg && p.at.off == v.off) {
            if (p.handler) p.handler(r);
            return;
        }
    if (v.seg != kHandlerSeg || v.off < kHandlerBase) return;  // no handler: a bare IRET
    size_t i = v.off - kHandlerBase;
    if (i < handlers_.size() && handlers_[i]) handlers_[i](r);
}

// ---- keyboard buffer ----------------------------------------------------

namespace {
// The slot after this one in the ring of 16 words.
uint16_t nextSlot(uint16_t slot) {
    // Slots are data-area offsets of word cells; stepping past the last wraps to the first.
    slot = uint16_t(slot + 2);
    return slot >= bda::kKbdBufferEnd ? bda::kKbdBufferStart : slot;
}
}  // namespace

bool Machine::pushKey(uint8_t ch, uint8_t scan) {
    uint16_t head = bda::peekw(*this, bda::kKbdHead), tail = bda::peekw(*this, bda::kKbdTail);
    uint16_t next = nextSlot(tail);
    // One slot always stays empty so that head == tail can mean an empty buffer; the ring
    // therefore holds one key fewer than it has slots.
    if (next == head) return false;
    // tail is itself a data-area offset; the word stores the character low and the scan code high.
    bda::pokew(*this, tail, uint16_t(ch | (scan << 8)));
    bda::pokew(*this, bda::kKbdTail, next);
    return true;
}

bool Machine::keyWaiting() { return bda::peekw(*this, bda::kKbdHead) != bda::peekw(*this, bda::kKbdTail); }

bool Machine::popKey(uint8_t& ch, uint8_t& scan) {
    uint16_t head = bda::peekw(*this, bda::kKbdHead);
    if (head == bda::peekw(*this, bda::kKbdTail)) return false;
    uint16_t w = bda::peekw(*this, head);
    ch = uint8_t(w);
    scan = uint8_t(w >> 8);
    bda::pokew(*this, bda::kKbdHead, nextSlot(head));
    // A taken key ends the run of empty polls, so the next idle turns do not sleep.
    emptyPolls_ = 0;
    return true;
}

// ---- clock --------------------------------------------------------------

// Written straight into memory: going through poke would sync again.
void Machine::syncTicks() {
    // Ticks run at 1 193 180 / 65 536 Hz from the time of day at reset.
    int64_t us = clock_->monotonicMicros() - tickBaseMicros_;
    if (us < 0) us = 0;
    // The product is taken in 128 bits because microseconds times 1193180 overflows 64 bits after
    // about 89 days; one second (1 000 000 us) gives 1193180 / 65536 = 18.2, so 18 ticks.
    uint64_t total = tickBase_ + uint64_t((__int128(us) * 1193180) / (int64_t(65536) * 1000000));
    uint64_t day = total / bda::kTicksPerDay;
    uint32_t tod = uint32_t(total % bda::kTicksPerDay);
    // The flag is raised once for each new day counted since reset and is not cleared here.
    if (day > lastDay_) {
        lastDay_ = day;
        mem_[bda::linear(bda::kMidnightFlag)] = 1;
    }
    for (int i = 0; i < 4; ++i) mem_[bda::linear(bda::kTickCount) + i] = uint8_t(tod >> (8 * i));
}

uint32_t Machine::ticks() {
    syncTicks();
    uint32_t t = 0;
    for (int i = 0; i < 4; ++i) t |= uint32_t(mem_[bda::linear(bda::kTickCount) + i]) << (8 * i);
    return t;
}

// ---- idle ---------------------------------------------------------------

void Machine::idle() {
    ++emptyPolls_;
    syncTicks();
    // Counting from the last key or active(), the first kBusyPolls (50) turns pump without
    // sleeping; from the 51st on, the front end may sleep up to kIdleSleepMs.
    front_->pump(*this, emptyPolls_ > kBusyPolls ? kIdleSleepMs : 0);
}

// ---- reset --------------------------------------------------------------

void Machine::setUpDataArea() {
    const AdapterProfile& p = profile();
    bda::pokew(*this, bda::kComPorts, 0x3F8);      // COM1
    bda::pokew(*this, bda::kComPorts + 2, 0x2F8);  // COM2
    bda::pokew(*this, bda::kLptPorts, 0x378);      // LPT1
    // Diskette and FPU bits as a PC, the start-up video mode; two serial
    // ports (bits 9-11 = 2) and one printer (bits 14-15 = 1).
    bda::pokew(*this, bda::kEquipment, uint16_t(0x4400 | 0x01 | 0x02 | p.equipmentVideoBits));
    bda::pokew(*this, bda::kKbdHead, bda::kKbdBufferStart);
    bda::pokew(*this, bda::kKbdTail, bda::kKbdBufferStart);
    bda::poke(*this, bda::kVideoMode, p.videoMode);
    bda::pokew(*this, bda::kColumns, 80);
    bda::pokew(*this, bda::kPageSize, 4096);
    bda::poke(*this, bda::kCursorEnd, p.cursorEnd());
    bda::poke(*this, bda::kCursorStart, p.cursorStart());
    bda::pokew(*this, bda::kCrtBasePort, p.crtBasePort());
    bda::poke(*this, bda::kCrtModeCtl, 0x29);  // 80-column text, video on, blink on
    bda::poke(*this, bda::kRows, 24);
    // ROM: model byte FCh (AT class) and release date.
    const char* date = "01/10/84";
    for (int i = 0; i < 8; ++i) setRomByte(uint16_t(rom::kReleaseDate + i), uint8_t(date[i]));
    setRomByte(rom::kModelByte, 0xFC);
}

void Machine::reset(Adapter adapter, Clock& clock, FrontEnd& front) { reset(adapter, clock, front, hostFiles()); }

void Machine::reset(Adapter adapter, Clock& clock, FrontEnd& front, FileSystem& files) {
    // Everything registered since the last reset goes, with ports and windows cleared before the
    // owned devices they point at.
    std::fill(mem_.begin(), mem_.end(), 0);
    ports_.clear();
    windows_.clear();
    owned_.clear();
    handlers_.clear();
    placed_.clear();
    states_.clear();
    ++resetCount_;
    adapter_ = adapter;
    files_ = &files;
    clock_ = &clock;
    front_ = &front;
    emptyPolls_ = 0;

    setUpDataArea();

    // Clock: ticks since midnight of the host's wall time.
    WallTime w = clock.wallTime();
    // Wall time of day to ticks: 12:00:00.00 gives 43200 s * 1193180 / 65536 = 786520 ticks,
    // truncated.
    double secs = w.hour * 3600.0 + w.minute * 60 + w.second + w.hundredths / 100.0;
    tickBase_ = uint64_t(secs * 1193180.0 / 65536.0);
    tickBaseMicros_ = clock.monotonicMicros();
    lastDay_ = 0;
    syncTicks();

    // Standard devices come first, then the video BIOS, then the fitted services in their order,
    // with the console last, so services find the BIOS in place.
    attachStandardDevices(*this);
    installVideoBios(*this);
    for (auto* install : fittedServices()) install(*this);
    console_->reset();
}

}  // namespace pc
