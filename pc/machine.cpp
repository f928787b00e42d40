// The PC model's core: memory, port bus, vectors, keyboard buffer, tick
// counter and the idle turn. Devices and BIOS services live in files of their own.
#include "pc/machine.h"

#include "pc/bda.h"
#include "pc/console.h"
#include "pc/speaker.h"

namespace pc {

namespace {
// Native interrupt handlers sit at F000:E000 + index.
constexpr uint16_t kHandlerSeg = 0xF000;
constexpr uint16_t kHandlerBase = 0xE000;
}  // namespace

// One row per adapter. Memory columns say which text memory answers a write:
// colour B800h, the first 4 KB at B000h, and all 32 KB at B000h (on the
// Hercules card only after its configuration switch).
static const AdapterProfile kProfiles[] = {
    //  adapter            name            equip colour mono   herc   hRetr  DCC  egaInfo mem mode
    {Adapter::Cga,       "CGA",            0x20, true,  false, false, false, 0, false, 0, 3},
    {Adapter::Mda,       "MDA",            0x30, false, true,  false, false, 0, false, 0, 7},
    {Adapter::Hercules,  "Hercules",       0x30, false, true,  true,  true,  0, false, 0, 7},
    {Adapter::EgaColour, "EGA colour",     0x20, true,  false, false, false, 0, true,  3, 3},
    {Adapter::EgaMono,   "EGA monochrome", 0x30, false, true,  true,  false, 0, true,  3, 7},
    {Adapter::VgaColour, "VGA colour",     0x20, true,  false, false, false, 8, true,  3, 3},
    {Adapter::VgaMono,   "VGA monochrome", 0x30, false, true,  true,  false, 7, true,  3, 7},
};

const AdapterProfile& profileOf(Adapter a) {
    for (const auto& p : kProfiles)
        if (p.adapter == a) return p;
    return kProfiles[5];
}

Machine::Machine() : mem_(kMemorySize, 0), console_(std::make_unique<Console>(*this)) {
    clock_ = &hostClock_;
    front_ = &nullFront_;
}

Machine::~Machine() = default;

Machine& machine() {
    static Machine m;
    return m;
}

// ---- memory -------------------------------------------------------------

namespace {
// Whether video memory at this linear address answers on the profile. The
// 32 KB at B000h of a Hercules card answer once its configuration switch is set.
bool videoPresent(const AdapterProfile& p, uint8_t herculesConfig, uint32_t a) {
    if (a >= 0xB8000) return p.colourMemory;
    if (a < 0xB1000) return p.monoMemory;
    return p.herculesMemory && (!p.herculesRetrace || (herculesConfig & 1));
}
bool inVideo(uint32_t a) { return a >= 0xB0000 && a < 0xC0000; }
}  // namespace

uint8_t Machine::peekLinear(uint32_t a) {
    a &= 0xFFFFF;
    if (a >= bda::kTickCount && a <= bda::kMidnightFlag) syncTicks();
    if (inVideo(a) && !videoPresent(profile(), herculesConfig_, a)) return 0xFF;
    return mem_[a];
}

void Machine::pokeLinear(uint32_t a, uint8_t v) {
    a &= 0xFFFFF;
    if (inVideo(a)) {
        if (!videoPresent(profile(), herculesConfig_, a)) return;
        if (mem_[a] != v) dirty_ = true;
    }
    if (a >= 0xF0000) return;  // ROM
    mem_[a] = v;
}

uint8_t Machine::peek(uint16_t seg, uint16_t off) { return peekLinear(linear(seg, off)); }
void Machine::poke(uint16_t seg, uint16_t off, uint8_t v) { pokeLinear(linear(seg, off), v); }
uint16_t Machine::peekw(uint16_t seg, uint16_t off) {
    return uint16_t(peek(seg, off) | (peek(seg, uint16_t(off + 1)) << 8));
}
void Machine::pokew(uint16_t seg, uint16_t off, uint16_t v) {
    poke(seg, off, uint8_t(v));
    poke(seg, uint16_t(off + 1), uint8_t(v >> 8));
}

uint16_t Machine::videoSegment() const { return profile().equipmentVideoBits == 0x30 ? 0xB000 : 0xB800; }

// ---- ports --------------------------------------------------------------

uint8_t Machine::in(uint16_t port) {
    uint8_t v = 0xFF;
    for (auto& r : ports_)
        if (port >= r.first && port <= r.last) {
            v = r.dev->read(port);
            break;
        }
    if (portTrace_) portTrace_(port, false, v);
    return v;
}

void Machine::out(uint16_t port, uint8_t value) {
    if (portTrace_) portTrace_(port, true, value);
    for (auto& r : ports_)
        if (port >= r.first && port <= r.last) {
            r.dev->write(port, value);
            return;
        }
}

void Machine::attach(uint16_t first, uint16_t last, Device* dev) { ports_.push_back({first, last, dev}); }

void Machine::detachAll() {
    ports_.clear();
    owned_.clear();
}

// ---- interrupts ---------------------------------------------------------

FarPtr Machine::vector(uint8_t n) { return FarPtr{peekw(0, uint16_t(n * 4 + 2)), peekw(0, uint16_t(n * 4))}; }

void Machine::setVector(uint8_t n, FarPtr p) {
    pokew(0, uint16_t(n * 4), p.off);
    pokew(0, uint16_t(n * 4 + 2), p.seg);
}

FarPtr Machine::installHandler(std::function<void(Regs&)> handler) {
    handlers_.push_back(std::move(handler));
    return FarPtr{kHandlerSeg, uint16_t(kHandlerBase + handlers_.size() - 1)};
}

void Machine::interrupt(uint8_t number, Regs& r) {
    FarPtr v = vector(number);
    if (v.seg != kHandlerSeg || v.off < kHandlerBase) return;  // no handler: a bare IRET
    size_t i = v.off - kHandlerBase;
    if (i < handlers_.size() && handlers_[i]) handlers_[i](r);
}

// ---- keyboard buffer ----------------------------------------------------

bool Machine::pushKey(uint8_t ch, uint8_t scan) {
    uint16_t head = peekw(0x40, 0x1A), tail = peekw(0x40, 0x1C);
    uint16_t next = uint16_t(tail + 2);
    if (next >= bda::kKbdBufferEnd - 0x400) next = bda::kKbdBufferStart - 0x400;
    if (next == head) return false;
    pokew(0x40, tail, uint16_t(ch | (scan << 8)));
    pokew(0x40, 0x1C, next);
    return true;
}

bool Machine::keyWaiting() { return peekw(0x40, 0x1A) != peekw(0x40, 0x1C); }

bool Machine::popKey(uint8_t& ch, uint8_t& scan) {
    uint16_t head = peekw(0x40, 0x1A);
    if (head == peekw(0x40, 0x1C)) return false;
    uint16_t w = peekw(0x40, head);
    ch = uint8_t(w);
    scan = uint8_t(w >> 8);
    head = uint16_t(head + 2);
    if (head >= bda::kKbdBufferEnd - 0x400) head = bda::kKbdBufferStart - 0x400;
    pokew(0x40, 0x1A, head);
    emptyPolls_ = 0;
    return true;
}

// ---- clock --------------------------------------------------------------

void Machine::syncTicks() {
    // Ticks run at 1 193 180 / 65 536 Hz from the time of day at reset.
    int64_t us = clock_->monotonicMicros() - tickBaseMicros_;
    if (us < 0) us = 0;
    uint64_t total = tickBase_ + uint64_t((__int128(us) * 1193180) / (int64_t(65536) * 1000000));
    uint64_t day = total / bda::kTicksPerDay;
    uint32_t tod = uint32_t(total % bda::kTicksPerDay);
    if (day > lastDay_) {
        lastDay_ = day;
        mem_[bda::kMidnightFlag] = 1;
    }
    for (int i = 0; i < 4; ++i) mem_[bda::kTickCount + i] = uint8_t(tod >> (8 * i));
}

uint32_t Machine::ticks() {
    syncTicks();
    uint32_t t = 0;
    for (int i = 0; i < 4; ++i) t |= uint32_t(mem_[bda::kTickCount + i]) << (8 * i);
    return t;
}

// ---- idle and speaker ---------------------------------------------------

void Machine::idle() {
    ++emptyPolls_;
    syncTicks();
    front_->pump(*this, emptyPolls_ > kBusyPolls ? kIdleSleepMs : 0);
}

void Machine::speakerChanged(bool on, uint16_t divisor) {
    if (!on) return;
    int64_t now = clock_->monotonicMicros();
    toneLog_.push_back({divisor, now});
    if (now - lastBeepMicros_ >= 300000) {  // a bell at most about three times a second
        lastBeepMicros_ = now;
        front_->beep();
    }
}

// ---- reset --------------------------------------------------------------

void Machine::reset(Adapter adapter, Clock& clock, FrontEnd& front) {
    std::fill(mem_.begin(), mem_.end(), 0);
    detachAll();
    speaker_ = nullptr;
    handlers_.clear();
    toneLog_.clear();
    adapter_ = adapter;
    clock_ = &clock;
    front_ = &front;
    modeCtlVideoOff_ = paletteOff_ = false;
    herculesConfig_ = 0;
    portTrace_ = nullptr;
    dirty_ = true;
    emptyPolls_ = 0;
    lastBeepMicros_ = -1000000;

    const AdapterProfile& p = profile();
    // BIOS data area.
    mem_[bda::kEquipmentByte] = uint8_t(0x01 | 0x02 | p.equipmentVideoBits);  // diskette, FPU bits as a PC
    pokew(0x40, 0x00, 0x3F8);   // COM1
    pokew(0x40, 0x02, 0x2F8);   // COM2
    pokew(0x40, 0x08, 0x378);   // LPT1
    mem_[bda::kEquipmentByte + 1] = 0x44;  // two serial ports (bits 9-11 = 2), one printer (bits 14-15 = 1)
    pokew(0x40, 0x1A, bda::kKbdBufferStart - 0x400);
    pokew(0x40, 0x1C, bda::kKbdBufferStart - 0x400);
    mem_[bda::kVideoMode] = p.videoMode;
    pokew(0x40, 0x4A, 80);
    pokew(0x40, 0x4C, 4096);
    bool mono = p.equipmentVideoBits == 0x30;
    mem_[bda::kCursorEnd] = mono ? 12 : 7;
    mem_[bda::kCursorStart] = mono ? 11 : 6;
    pokew(0x40, 0x63, mono ? 0x3B4 : 0x3D4);
    mem_[bda::kCrtModeCtl] = 0x29;  // 80-column text, video on, blink on
    mem_[bda::kRows] = 24;
    // ROM: model byte FCh (AT class) and release date.
    const char* date = "01/10/84";
    for (int i = 0; i < 8; ++i) mem_[bda::kRomReleaseDate + i] = uint8_t(date[i]);
    mem_[bda::kRomModelByte] = 0xFC;

    // Clock: ticks since midnight of the host's wall time.
    WallTime w = clock.wallTime();
    double secs = w.hour * 3600.0 + w.minute * 60 + w.second + w.hundredths / 100.0;
    tickBase_ = uint64_t(secs * 1193180.0 / 65536.0);
    tickBaseMicros_ = clock.monotonicMicros();
    lastDay_ = 0;
    syncTicks();

    attachStandardDevices(*this);
    installVideoBios(*this);
    console_->reset();
}

}  // namespace pc
