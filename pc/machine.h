// The PC model: one real-mode machine per process.
//
// Memory is a 1 MiB array; every access is segment * 16 + offset wrapped at
// 20 bits, so no toolkit call can reach host memory whatever its arguments.
// A device may own a window of memory (video memory) and say which of its
// bytes answer. Ports are dispatched to devices registered by range (the
// first range that holds a port answers it; unhandled ports read FFh).
// Interrupts go through the vector table in low memory to native handlers
// registered at addresses of their own in the F000h segment.
//
// The machine keeps memory, the port and interrupt dispatch, the vectors, the
// keyboard queue and the tick clock. Devices keep their own state behind
// their own headers (pc/speaker.h, pc/video_adapter.h, ...); the machine owns
// them, and device<D>() finds one for whoever needs its state.
//
// The machine never draws by itself: whenever the program polls for a key or
// waits, idle() gives the front end a turn; after a run of empty polls it lets
// the front end sleep in poll(), so a waiting program uses almost no CPU.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pc/adapter.h"
#include "hostfs/file_system.h"
#include "pc/host.h"
#include "pc/types.h"

namespace pc {

class Console;

// A device on the port bus.
class Device {
public:
    virtual ~Device() = default;
    virtual uint8_t read(uint16_t port) = 0;
    virtual void write(uint16_t port, uint8_t value) = 0;
};

// A device's say over a window of memory: which bytes answer (an absent
// byte reads FFh and drops writes), and word that a byte changed.
class MemoryWindow {
public:
    virtual ~MemoryWindow() = default;
    virtual bool answers(uint32_t linear) const = 0;
    virtual void changed(uint32_t linear) = 0;
};

class Machine {
public:
    static constexpr uint32_t kMemorySize = 0x100000;
    static constexpr uint16_t kDataSegment = 0x2000;  // the program's own data
    static constexpr uint8_t kUnhandledPort = 0xFF;   // what a port nobody answers reads

    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // A fresh machine: memory cleared, BIOS data area, vectors, devices.
    // The host objects must outlive the machine's use of them. Without a
    // file system the machine's disks are the host's own (HostFileSystem).
    void reset(Adapter adapter, Clock& clock, FrontEnd& front);
    void reset(Adapter adapter, Clock& clock, FrontEnd& front, FileSystem& files);
    Adapter adapter() const { return adapter_; }
    const AdapterProfile& profile() const { return profileOf(adapter_); }
    // The segment the BIOS shows text in (B000h or B800h by the profile).
    uint16_t videoSegment() const { return profile().videoSegment(); }

    // Real-mode memory, 20-bit wrap. F0000h and up is ROM.
    static uint32_t linear(uint16_t seg, uint16_t off) { return ((uint32_t(seg) << 4) + off) & 0xFFFFF; }
    uint8_t peek(uint16_t seg, uint16_t off);
    void poke(uint16_t seg, uint16_t off, uint8_t v);
    uint16_t peekw(uint16_t seg, uint16_t off);
    void pokew(uint16_t seg, uint16_t off, uint16_t v);
    uint8_t* raw() { return mem_.data(); }  // for front ends reading video memory
    // Writes a byte of the ROM at F000h:off past the ROM guard, so a test can
    // fit another machine's firmware (a different model byte or release date).
    void setRomByte(uint16_t off, uint8_t v);
    // Claims [first, last] (linear) for a device; not owned.
    void mapMemory(uint32_t first, uint32_t last, MemoryWindow* window);

    // Ports.
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);
    void attach(uint16_t first, uint16_t last, Device* dev);       // not owned
    void attachFirst(uint16_t first, uint16_t last, Device* dev);  // ahead of every other range
    void detach(const Device* dev);
    void detachAll();  // every port reads FFh (the devices stay owned)
    // The device that answers a port (skipping one, for a device that sits
    // in front of the others), or nullptr.
    Device* deviceAt(uint16_t port, const Device* skip = nullptr);

    // Interrupts through the vector table.
    void interrupt(uint8_t number, Regs& r);
    FarPtr installHandler(std::function<void(Regs&)> handler);
    // A handler at an address of the caller's choosing (a resident program
    // whose entry offset callers check). A later one at the same address
    // replaces it. Reset forgets every handler.
    void installHandlerAt(FarPtr at, std::function<void(Regs&)> handler);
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

    // A turn for the front end. Call when a poll found nothing; after a run of
    // empty polls it sleeps (in the front end's poll()) up to kIdleSleepMs.
    void idle();
    // Something happened (a key was read): the next idle turns do not sleep.
    void active() { emptyPolls_ = 0; }
    static constexpr int kBusyPolls = 50;
    static constexpr int kIdleSleepMs = 10;

    Clock& clock() { return *clock_; }
    FrontEnd& frontEnd() { return *front_; }
    Console& console() { return *console_; }
    FileSystem& files() { return files_ ? *files_ : hostFiles(); }
    // State a room above the machine keeps per machine (DOS's current drive
    // and directories, ...): a T made from the machine at first use after
    // each reset.
    template <class T>
    T& state() {
        for (auto& s : states_)
            if (auto* held = dynamic_cast<Held<T>*>(s.get())) return held->value;
        auto held = std::make_unique<Held<T>>(*this);
        T& ref = held->value;
        states_.push_back(std::move(held));
        return ref;
    }
    // A service a room above the machine fits into every later reset, after
    // the BIOS (DOS on interrupt 21h, the record manager on 7Bh). Services
    // are installed in the order first fitted; fitting one again changes
    // nothing. Process-wide, as the rooms that fit them are.
    static void fitAtEveryReset(void (*install)(Machine&));
    // How many resets the machine has had (0 before the first), so that a
    // routine can tell when the handlers it registered were forgotten.
    uint64_t resetCount() const { return resetCount_; }

    // Devices are made and owned by the machine until the next reset.
    template <class D, class... A>
    D& own(A&&... args) {
        auto d = std::make_unique<D>(std::forward<A>(args)...);
        D& ref = *d;
        owned_.push_back(std::move(d));
        return ref;
    }
    // The owned device of type D, or nullptr when none is fitted.
    template <class D>
    D* device() {
        for (auto& d : owned_)
            if (auto* p = dynamic_cast<D*>(d.get())) return p;
        return nullptr;
    }

private:
    struct PortRange {
        uint16_t first, last;
        Device* dev;
    };
    struct MemoryRange {
        uint32_t first, last;
        MemoryWindow* window;
    };
    struct HeldState {
        virtual ~HeldState() = default;
    };
    template <class T>
    struct Held final : HeldState {
        explicit Held(Machine& m) : value(m) {}
        T value;
    };
    MemoryWindow* windowAt(uint32_t a) const;
    void setUpDataArea();
    FileSystem& hostFiles();

    std::vector<uint8_t> mem_;
    std::vector<MemoryRange> windows_;
    std::vector<PortRange> ports_;
    struct PlacedHandler {
        FarPtr at;
        std::function<void(Regs&)> handler;
    };
    std::vector<std::function<void(Regs&)>> handlers_;
    std::vector<PlacedHandler> placed_;
    std::vector<std::unique_ptr<Device>> owned_;
    std::unique_ptr<Console> console_;
    Adapter adapter_ = Adapter::VgaColour;
    Clock* clock_ = nullptr;
    FrontEnd* front_ = nullptr;
    FileSystem* files_ = nullptr;
    NullFrontEnd nullFront_;
    std::unique_ptr<HostFileSystem> hostFiles_;
    std::vector<std::unique_ptr<HeldState>> states_;  // dropped before the disks
    uint64_t resetCount_ = 0;
    HostClock hostClock_;
    int64_t tickBaseMicros_ = 0;  // monotonic time at which the tick count was tickBase_
    uint64_t tickBase_ = 0;       // ticks since the midnight at reset
    uint64_t lastDay_ = 0;
    int emptyPolls_ = 0;
};

// The one machine of this process (a DOS program owned the whole machine).
Machine& machine();

// Installs the BIOS video services (interrupt 10h) for the machine's profile.
void installVideoBios(Machine& m);
// Makes and attaches the standard devices (pc/devices.cpp lists them).
void attachStandardDevices(Machine& m);

}  // namespace pc
