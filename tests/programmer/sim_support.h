// End-to-end support: the programmer's flow in-process, on the host's termios
// link opened on the pseudo-terminal of a simulated part (sim::Target), with
// the headless front end and the host clock. Files go in a scratch directory.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/console.h"
#include "serial/serial_host.h"
#include "sim/target.h"
#include "sim/srecord.h"
#include "support.h"

namespace progtest {

// An S1 record with its count and checksum worked out.
inline std::string s1(uint16_t address, const std::vector<uint8_t>& data) {
    return sim::s1Record(address, data.data(), data.size());
}

inline std::vector<uint8_t> bytesFrom(int first, int count) {
    std::vector<uint8_t> v;
    for (int i = 0; i < count; ++i) v.push_back(uint8_t(first + i));
    return v;
}

// Address -> byte of every S1 record of a file.
inline std::map<uint16_t, uint8_t> imageOf(const std::string& path) {
    std::map<uint16_t, uint8_t> image;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("S1", 0) != 0 && line.rfind("s1", 0) != 0) continue;
        int count = std::stoi(line.substr(2, 2), nullptr, 16);
        uint16_t addr = uint16_t(std::stoi(line.substr(4, 4), nullptr, 16));
        for (int i = 0; i < count - 3; ++i)
            image[uint16_t(addr + i)] = uint8_t(std::stoi(line.substr(8 + 2 * i, 2), nullptr, 16));
    }
    return image;
}

#ifdef KIT_TALKER_BUILD_DIR
// The talker files the build assembled, copied into the current directory
// (where loadall looks for them).
inline void copyBuiltTalkers() {
    for (const char* name : {"PROGE9.MX", "PROGE2.MX", "PROGD3.MX"})
        std::filesystem::copy_file(std::filesystem::path(KIT_TALKER_BUILD_DIR) / name, name,
                                   std::filesystem::copy_options::overwrite_existing);
}
#endif

// The host link, except that opening the port at 9600 baud first waits until
// the part runs its talker: the time a user takes to type a file name.
// A host link that hands every call to `inner`; a gate overrides open() to
// wait for the part before the programming phase opens the line at 9600 baud.
class GatedLink : public pc::SerialLink {
public:
    explicit GatedLink(std::unique_ptr<pc::SerialLink> inner) : inner_(std::move(inner)) {}
    bool open(const std::string& spec, std::string& error) override {
        if (spec.find(":9600,") != std::string::npos) beforeTalkerPhase();
        return inner_->open(spec, error);
    }
    bool isOpen() const override { return inner_->isOpen(); }
    bool writeByte(uint8_t b) override { return inner_->writeByte(b); }
    bool waitReadable(int timeoutMs) override { return inner_->waitReadable(timeoutMs); }
    std::string readAll() override { return inner_->readAll(); }
    void close() override { inner_->close(); }

protected:
    virtual void beforeTalkerPhase() = 0;

private:
    std::unique_ptr<pc::SerialLink> inner_;
};

// Waits (sleeping) until the target runs the talker.
class TalkerGate final : public GatedLink {
public:
    TalkerGate(std::unique_ptr<pc::SerialLink> inner, sim::Target& target)
        : GatedLink(std::move(inner)), target_(target) {}

private:
    void beforeTalkerPhase() override {
        if (!target_.waitForPhase(sim::Phase::Talker, 3000)) {
            sim::State s = target_.snapshot();
            ADD_FAILURE() << "the talker did not start: part " << sim::phaseName(s.phase) << " after "
                          << s.received.size() << " bytes";
        }
    }
    sim::Target& target_;
};

class SimTest : public ProgrammerTest {
protected:
    pc::HostClock hostClock;
    std::unique_ptr<sim::Target> target;
    std::unique_ptr<pc::SerialLink> hostLink;
    std::string talkerDir;  // the programmer's folder of installed talkers

    void SetUp() override {
        pc::machine().reset(pc::Adapter::VgaColour, hostClock, keys);
        tk::resetVideoState();
        inScratchDir();
    }
    void TearDown() override {
        if (target) target->stop();
        ProgrammerTest::TearDown();
    }

    // Starts the simulated part and the programmer (start-up done, the part
    // chosen as a user would, by its hot key).
    void start(sim::Options o, char partKey) {
        std::string error;
        target = std::make_unique<sim::Target>(std::move(o));
        ASSERT_TRUE(target->start(error)) << error;
        hostLink = std::make_unique<TalkerGate>(pc::makeHostSerialLinkOn(target->slavePath()), *target);
        prog::Options po;
        po.link = hostLink.get();
        po.talkerDir = talkerDir;
        prog::startUp(po);
        keys.clear();
        keys.text(std::string(1, partKey));
        ASSERT_EQ(call(prog::PARTSELECT), -1);
        keys.clear();
        pc::machine().console().cls();  // as the main menu leaves it
    }
    // The talker double: these tests' talker files are blobs.
    static sim::Options part(const char* name) {
        sim::Options o;
        o.part = name;
        o.nativeTalker = true;
        return o;
    }
    // The part as it is: what the loader stores runs on its core.
    static sim::Options realPart(const char* name, bool vpp = false) {
        sim::Options o;
        o.part = name;
        o.vpp = vpp;
        return o;
    }
    // Lets the part take every byte written so far.
    sim::State settled(size_t bytes) {
        target->waitUntil([&](const sim::State& s) { return s.received.size() >= bytes; }, 3000);
        return target->snapshot();
    }
    std::vector<std::string> rows(int from, int to) {
        std::vector<std::string> r;
        for (int i = from; i <= to; ++i) r.push_back(row(i));
        return r;
    }
};

}  // namespace progtest
