// hc11prog's block protocol between the host and its talker
// (talkers/hc11prog.asm), framing and checksums only: no I/O here.
//
// Once the bootstrap loader has run the talker, the line runs at 9600 baud
// and the host sends requests, each answered by one reply:
//
//   request  cmd  addrHi addrLo len  sum
//   reply    code addrHi addrLo len  data[len]  sum
//
// `sum` makes the bytes of the whole frame add up to 0 (mod 256). A request
// carries no data in this version; WRITE will carry len data bytes before
// its sum, and a talker that does not know a code refuses it.
//
//   request   code   reply code  reply address, length, data
//   PING      $A1    $E1         the talker's id table: version, register
//                                block (2), RAM base (2), room (2)
//   READ      $A2    $E2         the request's address and length, then the
//                                len bytes from that address (len 1-255)
//   WRITE     $A3    reserved    (not built yet)
//   ERASE     $A4    reserved
//   BAUD      $A5    reserved
//   RUN       $A6    reserved
//   any       -      $E5 NAK     the request's sum was wrong; nothing done
//   reserved  -      $E7 REFUSED the talker does not serve this code
//
// While it waits for a request the talker skips bytes that are no request
// code, so a host that lost its place sends kResync zero bytes (enough to
// complete any header the talker is in the middle of), lets the line go
// quiet, drops whatever came, and sends its request again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hc11prog {

enum Cmd : uint8_t { Ping = 0xA1, Read = 0xA2, Write = 0xA3, Erase = 0xA4, Baud = 0xA5, Run = 0xA6 };
enum Reply : uint8_t { PingOk = 0xE1, ReadOk = 0xE2, Nak = 0xE5, Refused = 0xE7 };

inline constexpr int kHeader = 4;           // code, address (2), length
inline constexpr int kMaxBlock = 128;       // the host's READ block
inline constexpr int kResync = 5;           // zero bytes that end any half-received request
inline constexpr uint8_t kTalkerVersion = 1;

// The byte that makes `bytes` add up to 0.
uint8_t checksumOf(const uint8_t* bytes, size_t n);

// A request frame: cmd, address, length, sum.
std::vector<uint8_t> encodeRequest(Cmd cmd, uint16_t address, uint8_t length);

struct Frame {
    uint8_t code = 0;
    uint16_t address = 0;
    std::vector<uint8_t> data;
};

// Collects reply bytes as they come in.
class ReplyDecoder {
public:
    enum class State { Incomplete, Done, BadSum };
    // Feeds bytes; returns how many it took (the rest belong to no frame of
    // this exchange). After Done or BadSum the state stays until reset().
    size_t feed(const uint8_t* bytes, size_t n);
    State state() const { return state_; }
    const Frame& frame() const { return frame_; }
    void reset();

private:
    std::vector<uint8_t> raw_;
    Frame frame_;
    State state_ = State::Incomplete;
};

// The id table from a PING reply's data, or nothing when it is malformed.
struct TalkerId {
    uint8_t version = 0;
    uint16_t regBase = 0, ramBase = 0, room = 0;
};
std::optional<TalkerId> parseId(const std::vector<uint8_t>& data);

std::string hex4(unsigned value);  // "$B600"

}  // namespace hc11prog
