/*
 * Drives one part over a Link. download sends the talker through the bootstrap loader at 1200
 * baud, checks each echo, then moves the line to 9600 baud. ping and read then go through
 * transact, which writes one encoded request and feeds what arrives to a ReplyDecoder until a
 * whole frame comes or the deadline passes. It retries after a resync on silence, a bad sum, a
 * NAK, a wrong reply code or a reply for another block. A Refused reply or a link error throws
 * Failure at once. retries_ counts every repeated attempt over the Client's life.
 */
#include "hc11prog/client.h"

#include <time.h>

#include <chrono>

namespace hc11prog {

namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepMs(int ms) {
    // nanosleep writes the time still owed back into ts, so an interrupted sleep resumes with only
    // the remainder; 30 ms becomes {0, 30000000}.
    timespec ts{ms / 1000, long(ms % 1000) * 1'000'000};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

}  // namespace

void Client::linkFailure(const std::string& what, uint16_t address) {
    throw Failure(Failure::Link, device_ + ": " + what + " at " + hex4(address));
}

void Client::download(const std::vector<uint8_t>& talker, const parts::PartMap& part) {
    if (talker.empty() || int(talker.size()) > part.ramSize)
        throw Failure(Failure::Refused, device_ + ": the talker does not fit the part's RAM");
    std::vector<uint8_t> body = talker;
    // When the loader takes a fixed count, the talker is padded with zeros up to ramSize so that
    // the count is reached.
    if (!part.endsOnIdle) body.resize(size_t(part.ramSize), 0x00);  // the loader waits for a full RAM
    if (!link_.setSpeed(1200)) linkFailure(link_.error(), part.ramBase);
    link_.discardInput();
    // The whole download at once, without pauses (the E9's loader ends on an
    // idle line); the echoes are read and checked as they come.
    std::vector<uint8_t> wire;
    // The 0xFF start byte goes first. Only body is compared with the echoes below, so the start
    // byte is expected to produce none.
    wire.push_back(0xFF);
    wire.insert(wire.end(), body.begin(), body.end());
    if (!link_.write(wire.data(), wire.size())) linkFailure(link_.error(), part.ramBase);
    size_t got = 0;
    // 1200 baud: 8.3 ms a character; twice that and two seconds to spare.
    const int64_t deadline = nowMs() + int64_t(body.size()) * 17 + 2000;
    uint8_t buf[256];
    while (got < body.size()) {
        const int64_t left = deadline - nowMs();
        const uint16_t at = uint16_t(part.ramBase + got);
        if (left <= 0) linkFailure("no echo from the bootstrap loader (is the part in bootstrap mode?)", at);
        // Asks for no more than the echoes still owed, so nothing beyond the body is consumed
        // here; n == 0 means the wait ran out, and the loop then fails on left <= 0.
        int n = link_.read(buf, std::min(sizeof buf, body.size() - got), int(left));
        if (n < 0) linkFailure(link_.error() + " during the download", at);
        for (int i = 0; i < n; ++i, ++got)
            if (buf[i] != body[got])
                linkFailure("the loader echoed " + hex4(buf[i]).substr(3) + " for " + hex4(body[got]).substr(3) +
                                " during the download",
                            uint16_t(part.ramBase + got));
    }
    // The speed changes only after the last echo has arrived, so the loader has seen every byte.
    if (!link_.setSpeed(9600)) linkFailure(link_.error(), part.ramBase);
    sleepMs(opt_.settleMs);  // the talker waits for the last echo to leave, then changes speed
}

void Client::resync() {
    std::vector<uint8_t> zeros(kResync, 0x00);
    // A failed write is not reported here; the request write that follows in transact fails in its
    // turn and reports it.
    if (!link_.write(zeros.data(), zeros.size())) return;
    uint8_t buf[256];
    // Drop what comes until the line has been quiet for quietMs.
    for (int i = 0; i < 50; ++i) {
        int n = link_.read(buf, sizeof buf, opt_.quietMs);
        if (n <= 0) break;
    }
    link_.discardInput();
}

Frame Client::transact(Cmd cmd, uint16_t address, uint8_t length, Reply expect) {
    const std::vector<uint8_t> request = encodeRequest(cmd, address, length);
    std::string last;
    for (int attempt = 0; attempt < opt_.attempts; ++attempt) {
        if (attempt > 0) {
            ++retries_;
            resync();
        }
        if (!link_.write(request.data(), request.size())) linkFailure(link_.error(), address);
        ReplyDecoder decoder;
        // Each attempt gets its own replyTimeoutMs, counted after the request was written.
        const int64_t deadline = nowMs() + opt_.replyTimeoutMs;
        uint8_t buf[512];
        while (decoder.state() == ReplyDecoder::State::Incomplete) {
            const int64_t left = deadline - nowMs();
            if (left <= 0) break;
            int n = link_.read(buf, sizeof buf, int(left));
            if (n < 0) linkFailure(link_.error(), address);
            decoder.feed(buf, size_t(n));
        }
        switch (decoder.state()) {
            // These continue statements skip to the next attempt of the for loop, not the switch;
            // last keeps the reason for the final message.
            case ReplyDecoder::State::Incomplete: last = "no reply from the talker"; continue;
            case ReplyDecoder::State::BadSum: last = "a damaged reply"; continue;
            case ReplyDecoder::State::Done: break;
        }
        const Frame& f = decoder.frame();
        if (f.code == Nak) {
            last = "the talker received a damaged request";
            continue;
        }
        // A refusal is final and is not retried.
        if (f.code == Refused)
            throw Failure(Failure::Refused, device_ + ": the talker refused the request at " + hex4(address));
        if (f.code != expect) {
            last = "an unexpected reply";
            continue;
        }
        // Only Read replies are checked for address and length, so a late reply to an earlier
        // attempt for another block is treated as a miss. Because of this check, read may append
        // f.data whole.
        if (cmd == Read && (f.address != address || f.data.size() != length)) {
            last = "a reply for another block";
            continue;
        }
        return f;
    }
    // Every attempt failed. With the default 4 attempts the message reads "<device>: no reply from
    // the talker, 4 tries, at " followed by hex4 of the address.
    linkFailure(last + ", " + std::to_string(opt_.attempts) + " tries,", address);
}

TalkerId Client::ping(const parts::PartMap& part) {
    Frame f = transact(Ping, 0, 0, PingOk);
    std::optional<TalkerId> id = parseId(f.data);
    // Accepts the talker only when its id parses, its version is kTalkerVersion, and its register
    // and RAM bases match the part map; otherwise it throws.
    if (!id || id->version != kTalkerVersion || id->regBase != part.regBase || id->ramBase != part.ramBase)
        throw Failure(Failure::Link, device_ + ": the talker that answered is not hc11prog's for the " +
                                         std::string(part.name) + " (reply from " + hex4(f.address) + ")");
    return *id;
}

std::vector<uint8_t> Client::read(uint16_t first, int count, const std::function<void(int)>& progress) {
    std::vector<uint8_t> out;
    out.reserve(size_t(count));
    while (int(out.size()) < count) {
        // Each request asks for at most kMaxBlock bytes, and the last block asks for whatever is
        // left.
        const int n = std::min(kMaxBlock, count - int(out.size()));
        // The address is cut to 16 bits, so a range running past $FFFF wraps around to $0000.
        const uint16_t at = uint16_t(first + out.size());
        Frame f = transact(Read, at, uint8_t(n), ReadOk);
        out.insert(out.end(), f.data.begin(), f.data.end());
        if (progress) progress(int(out.size()));
    }
    return out;
}

}  // namespace hc11prog
