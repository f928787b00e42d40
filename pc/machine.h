// The PC model: one real-mode machine per process.
//
// Memory is a 1 MiB array; every access is segment * 16 + offset wrapped at
// 20 bits, so no toolkit call can reach host memory whatever its arguments.
// Ports are dispatched to devices registered by range (unhandled ports read
// FFh). Interrupts go through the vector table in low memory to native
// handlers registered at addresses of their own in the F000h segment.
//
// The machine never draws by itself: whenever the program polls for a key or
// waits, idle() gives the front end a turn; after a run of empty polls it lets
// the front end sleep in poll(), so a waiting program uses almost no CPU.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/host.h"
#include "pc/types.h"

namespace pc {

class Console;
class Speaker;

// A device on the port bus.
class Device {
public:
    virtual ~Device() = default;
    virtual uint8_t read(uint16_t port) = 0;
    virtual void write(uint16_t port, uint8_t value) = 0;
};

// Hardware profile: what the fitted adapter answers. One row per Adapter.
struct AdapterProfile {
    Adapter adapter;
    const char* name;
    uint8_t equipmentVideoBits;  // bits 4-5 of the equipment byte (00h-30h)
    bool colourMemory;           // B800h answers the memory test
    bool monoMemory;             // B000h answers (first 4 KB)
    bool herculesMemory;         // 32 KB at B000h (Hercules: after the configuration switch)
    bool herculesRetrace;        // bit 7 of port 3BAh toggles
    uint8_t displayCombination;  // INT 10h/1Ah active display code, 0 = function absent
    bool egaInfo;                // INT 10h/12h BL=10h answers
    uint8_t egaMemoryCode;       // BL returned by 12h/10h (0-3)
    uint8_t videoMode;           // start-up mode (3 colour text, 7 monochrome)
};

const AdapterProfile& profileOf(Adapter a);

class Machine {
public:
    static constexpr uint32_t kMemorySize = 0x100000;
    static constexpr uint16_t kDataSegment = 0x2000;  // the program's own data

    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // A fresh machine: memory cleared, BIOS data area, vectors, devices.
    // The host objects must outlive the machine's use of them.
    void reset(Adapter adapter, Clock& clock, FrontEnd& front);
    Adapter adapter() const { return adapter_; }
    const AdapterProfile& profile() const { return profileOf(adapter_); }

    // Real-mode memory, 20-bit wrap.
    static uint32_t linear(uint16_t seg, uint16_t off) { return ((uint32_t(seg) << 4) + off) & 0xFFFFF; }
    uint8_t peek(uint16_t seg, uint16_t off);
    void poke(uint16_t seg, uint16_t off, uint8_t v);
    uint16_t peekw(uint16_t seg, uint16_t off);
    void pokew(uint16_t seg, uint16_t off, uint16_t v);
    uint8_t peekLinear(uint32_t addr);
    void pokeLinear(uint32_t addr, uint8_t v);
    uint8_t* raw() { return mem_.data(); }  // for front ends reading video memory

    // Ports.
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);
    void attach(uint16_t first, uint16_t last, Device* dev);  // not owned
    void detachAll();
    // Tests watch the port bus here: called for every in (write = false, with
    // the value read) and out. Cleared by reset.
    using PortTrace = std::function<void(uint16_t port, bool write, uint8_t value)>;
    void setPortTrace(PortTrace t) { portTrace_ = std::move(t); }

    // Interrupts through the vector table.
    void interrupt(uint8_t number, Regs& r);
    FarPtr installHandler(std::function<void(Regs&)> handler);
    FarPtr vector(uint8_t number);
    void setVector(uint8_t number, FarPtr p);

    uint16_t dataSegment() const { return kDataSegment; }

    // Keyboard buffer in the BIOS data area: the one queue of keys.
    bool pushKey(uint8_t ch, uint8_t scan);  // false when the buffer is full
    bool keyWaiting();
    // Takes one key: (character, scan code); false when none is waiting.
    bool popKey(uint8_t& ch, uint8_t& scan);

    // Tick counter at 0:046Ch, brought up to date from the host clock.
    void syncTicks();
    uint32_t ticks();

    // Video: the segment the BIOS shows (B000h or B800h by the profile),
    // whether the display is blanked (mode control or palette off).
    uint16_t videoSegment() const;
    bool displayBlanked() const { return modeCtlVideoOff_ || paletteOff_; }
    void setModeControlVideoOff(bool off) { modeCtlVideoOff_ = off; markDirty(); }
    void setPaletteOff(bool off) { paletteOff_ = off; markDirty(); }
    // Hercules configuration switch (port 3BFh): on the Hercules profile the
    // memory above the first 4 KB at B000h answers once bit 0 is set.
    uint8_t herculesConfig() const { return herculesConfig_; }
    void setHerculesConfig(uint8_t v) { herculesConfig_ = v; }

    // Set by writes to video memory; cleared by the front end after a render.
    bool dirty() const { return dirty_; }
    void markDirty() { dirty_ = true; }
    void clearDirty() { dirty_ = false; }

    // A turn for the front end. Call when a poll found nothing; after a run of
    // empty polls it sleeps (in the front end's poll()) up to kIdleSleepMs.
    void idle();
    // Something happened (a key was read): the next idle turns do not sleep.
    void active() { emptyPolls_ = 0; }
    static constexpr int kBusyPolls = 50;
    static constexpr int kIdleSleepMs = 10;

    // Speaker state, driven by ports 42h, 43h and 61h. The model records every
    // divisor written while the speaker is on (tests read the log).
    struct Tone {
        uint16_t divisor;
        int64_t atMicros;
    };
    std::vector<Tone>& toneLog() { return toneLog_; }
    Speaker* speaker() { return speaker_; }
    void setSpeaker(Speaker* s) { speaker_ = s; }

    Clock& clock() { return *clock_; }
    FrontEnd& frontEnd() { return *front_; }
    Console& console() { return *console_; }

    // Devices register themselves here; owned by the machine.
    template <class D, class... A>
    D& own(A&&... args) {
        auto d = std::make_unique<D>(std::forward<A>(args)...);
        D& ref = *d;
        owned_.push_back(std::move(d));
        return ref;
    }

private:
    friend class Speaker;
    void speakerChanged(bool on, uint16_t divisor);

    struct PortRange {
        uint16_t first, last;
        Device* dev;
    };
    std::vector<uint8_t> mem_;
    std::vector<PortRange> ports_;
    PortTrace portTrace_;
    std::vector<std::function<void(Regs&)>> handlers_;
    std::vector<std::unique_ptr<Device>> owned_;
    std::unique_ptr<Console> console_;
    Adapter adapter_ = Adapter::VgaColour;
    Clock* clock_ = nullptr;
    FrontEnd* front_ = nullptr;
    NullFrontEnd nullFront_;
    HostClock hostClock_;
    int64_t tickBaseMicros_ = 0;  // monotonic time at which the tick count was tickBase_
    uint64_t tickBase_ = 0;       // ticks since the midnight at reset
    uint64_t lastDay_ = 0;
    bool modeCtlVideoOff_ = false, paletteOff_ = false;
    uint8_t herculesConfig_ = 0;
    bool dirty_ = true;
    int emptyPolls_ = 0;
    int64_t lastBeepMicros_ = -1000000;
    std::vector<Tone> toneLog_;
    Speaker* speaker_ = nullptr;
};

// The one machine of this process (a DOS program owned the whole machine).
Machine& machine();

// Installs the BIOS video services (interrupt 10h) for the machine's profile.
void installVideoBios(Machine& m);
// Attaches the profile's video devices (CRT status, mode control, attribute
// controller, Hercules switch), the timer/speaker ports and the serial and
// printer status registers.
void attachStandardDevices(Machine& m);
void attachVideoPorts(Machine& m);
void attachSerialAndPrinterPorts(Machine& m);

}  // namespace pc
