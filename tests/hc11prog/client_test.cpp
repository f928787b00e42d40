// The exchange with a talker over a scripted line: a fake part that
// answers the block protocol from a memory image, damaging, dropping or
// refusing what a test tells it to.
#include <gtest/gtest.h>
#include <time.h>

#include <deque>
#include <set>

#include "hc11prog/client.h"
#include "hc11prog/talker_image.h"

namespace {

using namespace hc11prog;

// Stands in for a serial line to a part: each byte written goes to take(), which at 1200 baud
// plays the bootstrap loader and otherwise gathers five-byte requests and queues replies that
// read() hands back.
class ScriptedPart final : public Link {
public:
    explicit ScriptedPart(const parts::PartMap& part) : part_(part) {
        // A fixed byte pattern that also changes with the 256-byte page, so expected() can rebuild
        // any range and a block read from the wrong address shows up.
        for (size_t i = 0; i < memory.size(); ++i) memory[i] = uint8_t(i * 31 + (i >> 8));
    }
    std::array<uint8_t, 0x10000> memory;
    std::set<int> damageReply;   // reply numbers (0-based) whose first data byte is flipped
    std::set<int> dropReply;     // replies never sent
    std::set<int> damageRequest; // requests the part sees damaged (it answers NAK)
    int hangUpAtReply = -1;      // the line fails when this reply is due
    // Bytes the loader stored after its start byte, in order.
    std::vector<uint8_t> downloaded;
    // requests counts complete five-byte requests, replies counts replies formed (Nak ones too),
    // and resyncBytes counts bytes dropped while no request was open.
    int requests = 0, replies = 0, resyncBytes = 0;

    bool setSpeed(int baud) override {
        // The speed is only recorded; 1200 switches take() into loader mode.
        speed_ = baud;
        return true;
    }
    bool write(const uint8_t* b, size_t n) override {
        if (hungUp_) return false;
        for (size_t i = 0; i < n; ++i) take(b[i]);
        return true;
    }
    // Returns -1 once hung up; with nothing queued it sleeps at most 20 ms and returns 0 as a
    // timeout, otherwise it moves up to max queued bytes into the buffer.
    int read(uint8_t* into, size_t max, int timeoutMs) override {
        if (hungUp_) return -1;
        if (out_.empty()) {
            timespec ts{0, long(std::min(timeoutMs, 20)) * 1'000'000};
            nanosleep(&ts, nullptr);
            return 0;
        }
        size_t n = std::min(max, out_.size());
        for (size_t i = 0; i < n; ++i) into[i] = out_[i];
        out_.erase(out_.begin(), out_.begin() + long(n));
        return int(n);
    }
    // Drops every reply byte not yet read.
    void discardInput() override { out_.clear(); }
    std::string error() const override { return "the device hung up"; }

private:
    void take(uint8_t b) {
        if (speed_ == 1200) {  // the bootstrap loader: no echo of the start byte, then echo and store
            if (!started_) {
                // Bytes before 0xFF are ignored; only from the next byte on is anything stored and
                // echoed.
                started_ = b == 0xFF;
                return;
            }
            downloaded.push_back(b);
            out_.push_back(b);
            return;
        }
        // A byte outside Ping to Run cannot open a request, so it is counted and dropped; this is
        // how the client's resync bytes are seen.
        if (in_.empty() && (b < Ping || b > Run)) {
            ++resyncBytes;
            return;
        }
        in_.push_back(b);
        // A request is command, address high, address low, count and checksum; a good one sums to
        // zero in its low byte.
        if (in_.size() < 5) return;
        const int n = requests++;
        unsigned sum = 0;
        for (uint8_t x : in_) sum += x;
        // Flipping the sum's low bit makes a good request fail its check, so the part answers Nak.
        if (damageRequest.count(n)) sum ^= 1;
        const uint16_t address = uint16_t(in_[1] << 8 | in_[2]);
        std::vector<uint8_t> data;
        uint8_t code;
        if (sum & 0xFF) code = Nak;
        else if (in_[0] == Read) {
            code = ReadOk;
            // The address is cut to 16 bits, so a read past 0xFFFF wraps to 0.
            for (int i = 0; i < in_[3]; ++i) data.push_back(memory[uint16_t(address + i)]);
        } else if (in_[0] == Ping) {
            code = PingOk;
            // Ping's data: the talker version, then regBase, ramBase and ramSize, high byte first.
            data = {kTalkerVersion, uint8_t(part_.regBase >> 8), uint8_t(part_.regBase), uint8_t(part_.ramBase >> 8),
                    uint8_t(part_.ramBase), uint8_t(part_.ramSize >> 8), uint8_t(part_.ramSize)};
        } else code = Refused;
        in_.clear();
        // Replies are numbered in the order formed, so the retry of damaged reply 1 is reply 2;
        // the hang-up is checked before the drop.
        const int r = replies++;
        if (r == hangUpAtReply) {
            hungUp_ = true;
            return;
        }
        if (dropReply.count(r)) return;
        // Reply frame: code, the request's address, the data length, the data and a checksumOf
        // byte.
        std::vector<uint8_t> f = {code, uint8_t(address >> 8), uint8_t(address), uint8_t(data.size())};
        f.insert(f.end(), data.begin(), data.end());
        f.push_back(checksumOf(f.data(), f.size()));
        // Flips a bit of the first data byte, or of the code when there is no data.
        if (damageReply.count(r)) f[f.size() > 5 ? 4 : 0] ^= 0x10;
        out_.insert(out_.end(), f.begin(), f.end());
    }

    const parts::PartMap& part_;
    int speed_ = 0;
    bool started_ = false, hungUp_ = false;
    std::vector<uint8_t> in_;
    std::deque<uint8_t> out_;
};

// Short waits so timeouts and retries in these checks take tens of milliseconds.
ClientOptions quick() {
    ClientOptions o;
    o.replyTimeoutMs = 60;
    o.quietMs = 10;
    o.settleMs = 0;
    return o;
}

// The bytes the part holds from first on, wrapping as the part does.
std::vector<uint8_t> expected(const ScriptedPart& p, uint16_t first, int count) {
    std::vector<uint8_t> v;
    for (int i = 0; i < count; ++i) v.push_back(p.memory[uint16_t(first + i)]);
    return v;
}

TEST(Hc11progClient, DownloadSendsTheTalkerPaddedWhereTheLoaderTakesAFixedCount) {
    struct Case {
        const char* part;
        size_t sent;  // bytes after the start byte
    };
    // A1 and E2 loaders take a fixed 256 bytes, so the talker is padded to it; E9 and D3 get their
    // talker's exact size.
    for (Case c : {Case{"A1", 256}, Case{"E2", 256}, Case{"E9", kTalkerHC11P.size()},
                   Case{"D3", kTalkerHC11PD3.size()}}) {
        const parts::PartMap& part = *parts::findPart(c.part);
        ScriptedPart line(part);
        Client client(line, "/dev/test", quick());
        client.download(talkerFor(part), part);
        ASSERT_EQ(line.downloaded.size(), c.sent) << c.part;
        const auto& t = talkerFor(part);
        EXPECT_TRUE(std::equal(t.begin(), t.end(), line.downloaded.begin())) << c.part;
        // The ping at normal speed proves the exchange continues after the download.
        EXPECT_EQ(client.ping(part).ramBase, part.ramBase) << c.part;
    }
}

TEST(Hc11progClient, DamagedOrLostRepliesAndRequestsAreRetriedAndTheDataIsExact) {
    struct Case {
        const char* what;
        std::set<int> damageReply, dropReply, damageRequest;
    };
    const Case cases[] = {
        {"a damaged reply", {1}, {}, {}},
        {"two damaged replies of one block", {1, 2}, {}, {}},
        {"a lost reply", {}, {2}, {}},
        {"a damaged request", {}, {}, {0, 3}},
    };
    const parts::PartMap& part = *parts::findPart("E2");
    for (const Case& c : cases) {
        ScriptedPart line(part);
        line.damageReply = c.damageReply;
        line.dropReply = c.dropReply;
        line.damageRequest = c.damageRequest;
        Client client(line, "/dev/test", quick());
        std::vector<uint8_t> got = client.read(0xF800, 512);
        EXPECT_EQ(got, expected(line, 0xF800, 512)) << c.what;
        // Each damaged reply, lost reply or damaged request costs exactly one retry.
        EXPECT_EQ(client.retries(), int(c.damageReply.size() + c.dropReply.size() + c.damageRequest.size())) << c.what;
        if (!c.dropReply.empty()) {
            // After a lost reply the client sends at least kResync bytes that the part drops.
            EXPECT_GE(line.resyncBytes, kResync) << c.what;
        }
    }
}

TEST(Hc11progClient, ABlockDamagedOnEveryTryFailsNamingTheDeviceAndTheAddress) {
    const parts::PartMap& part = *parts::findPart("A1");
    ScriptedPart line(part);
    // Reply 0, the block at $B600, is good; every try of the next block, at $B680 (0x80 past it),
    // comes back damaged.
    for (int r = 1; r < 10; ++r) line.damageReply.insert(r);  // the first block is fine, the second never
    Client client(line, "/dev/ttyUSB3", quick());
    try {
        client.read(0xB600, 512);
        FAIL() << "the read succeeded";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind, Failure::Link);
        const std::string m = f.what();
        EXPECT_NE(m.find("/dev/ttyUSB3"), std::string::npos) << m;
        EXPECT_NE(m.find("$B680"), std::string::npos) << m;
    }
}

TEST(Hc11progClient, ALineThatHangsUpEndsAtOnceNamingTheAddressReached) {
    const parts::PartMap& part = *parts::findPart("A1");
    ScriptedPart line(part);
    // Replies 0 and 1 cover $B600 and $B680; the line fails when the reply for $B700 is due.
    line.hangUpAtReply = 2;
    Client client(line, "/dev/pts/9", quick());
    try {
        client.read(0xB600, 512);
        FAIL() << "the read succeeded";
    } catch (const Failure& f) {
        const std::string m = f.what();
        EXPECT_NE(m.find("/dev/pts/9"), std::string::npos) << m;
        EXPECT_NE(m.find("$B700"), std::string::npos) << m;
        EXPECT_NE(m.find("hung up"), std::string::npos) << m;
    }
    EXPECT_EQ(line.requests, 3) << "no retries on a line that is gone";
}

TEST(Hc11progClient, ACommandTheTalkerDoesNotServeIsRefusedNotRetried) {
    const parts::PartMap& part = *parts::findPart("A1");
    ScriptedPart line(part);
    Client client(line, "/dev/test", quick());
    try {
        // Write is not served by the scripted part, which answers Refused.
        client.transact(Write, 0xB600, 0, ReadOk);
        FAIL() << "the request was taken";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind, Failure::Refused);
    }
    // A refusal is final: the one request is never repeated.
    EXPECT_EQ(line.requests, 1);
}

TEST(Hc11progClient, AnIdThatIsNotThePartsIsALinkFailure) {
    ScriptedPart line(*parts::findPart("D3"));  // a D3's talker answers
    Client client(line, "/dev/test", quick());
    // The Ping reply carries the D3's bases, which do not match the A1 asked for.
    EXPECT_THROW(client.ping(*parts::findPart("A1")), Failure);
}

}  // namespace
