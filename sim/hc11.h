// The simulated part's bootstrap loader, without any I/O or time: characters
// go in as the part's SCI received them, decisions come out.
//
//   WaitingForStart --FF--> Downloading --RAM full / idle--> Talker
//        ^                                                     |
//        +---- the program jumps to the loader's entry --------+
//
// A first byte of 00 jumps to EEPROM and an empty download runs whatever
// RAM holds: the part is then Away. Other first bytes are ignored (the real
// loader's answer to them is not known). The loader talks at 1200 baud.
//
// What runs after the download is the owner's: the emulated core (Target)
// runs it, and tells the loader when the program jumps back to it or into a
// boot ROM routine the model does not have (Lost: silent until reset).
//
// The talker double: with runsDownloads false, the loader itself plays the
// talker's protocol instead of running the download, for tests whose talker
// file is an arbitrary blob. A download that begins with JMP to the loader's
// entry then sends the part back to wait for a new start byte; any other
// download starts the protocol at 9600 baud (sciBaud()):
//   count N, then N x (address high, address low, length L,
//   L - 3 data bytes written into the PROM image) --> Programmed
// The double's PROM image starts erased (FF); programming only clears bits,
// and a mask records every address written.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/chip.h"
#include "sim/parts.h"

namespace sim {

enum class Phase { WaitingForStart, Downloading, Talker, Programmed, Away, Lost };
const char* phaseName(Phase p);

struct TalkerRecord {
    uint16_t address = 0;
    uint8_t length = 0;  // the length byte as received (data bytes + 3)
    std::vector<uint8_t> data;
};

// What the part does with one received character.
struct Reaction {
    bool echo = false;        // send the character back
    bool programs = false;    // the talker writes it into the PROM before echoing
    int byteInPhase = 0;      // 1-based position within the current download or talker session
    Phase phase = Phase::WaitingForStart;  // the phase the character was taken in
    int pass = 0;             // 1-based count of downloads (or talker sessions) so far
};

class Hc11 {
public:
    explicit Hc11(const PartMap& part, bool runsDownloads = false) : part_(part), runsDownloads_(runsDownloads) {}

    Reaction receive(uint8_t c);
    // The line has been idle for four character times since the last byte.
    void lineIdle();
    // The running program reached the loader's entry: wait for a start byte.
    void returnToLoader();
    // The running program entered a boot ROM routine the model does not have.
    void lose(const std::string& why);
    // The part was reset: back in the loader, waiting for a start byte.
    void reset();
    // Away: whether the loader jumped to EEPROM (first byte 00) rather than RAM.
    bool jumpedToEeprom() const { return jumpedToEeprom_; }
    int talkerPass() const { return talkerPasses_; }
    bool waitsForIdle() const { return phase_ == Phase::Downloading && part_.endsOnIdle; }

    int sciBaud() const { return phase_ == Phase::Talker || phase_ == Phase::Programmed ? 9600 : 1200; }
    Phase phase() const { return phase_; }
    const PartMap& part() const { return part_; }

    // What happened so far.
    std::vector<std::vector<uint8_t>> downloads;  // completed downloads, in order
    std::vector<uint8_t> current;                 // the download in progress
    int jumpBacks = 0;
    int declaredRecords = -1;                     // N as received by the talker
    std::vector<TalkerRecord> records;
    PromImage prom;
    std::string note;                             // last notable event, for logs

private:
    void endDownload();
    void talkerByte(uint8_t c, Reaction& r);

    const PartMap& part_;
    const bool runsDownloads_;
    bool jumpedToEeprom_ = false;
    Phase phase_ = Phase::WaitingForStart;
    int downloadPasses_ = 0;
    int talkerPasses_ = 0;
    int talkerBytes_ = 0;
    // Talker state within a record.
    int field_ = 0;      // 0 count, 1 addr hi, 2 addr lo, 3 length, 4 data
    int dataLeft_ = 0;
    uint16_t writeAt_ = 0;
};

}  // namespace sim
