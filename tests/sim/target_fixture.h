// A started sim::Target and a host link on its pseudo-terminal, with the
// programmer's basic move: write one byte, wait up to a second for its echo.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "serial/serial_host.h"
#include "sim/target.h"

// The part with the talker double: the loader answers the talker's protocol
// itself, whatever the download (these tests download blobs).
inline sim::Options partOptions(const char* part) {
    sim::Options o;
    o.part = part;
    o.nativeTalker = true;
    return o;
}

class TargetFixture : public ::testing::Test {
protected:
    std::unique_ptr<sim::Target> target;
    std::unique_ptr<pc::SerialLink> link;

    void start(sim::Options o) {
        if (link) link->close();
        target = std::make_unique<sim::Target>(std::move(o));
        std::string err;
        ASSERT_TRUE(target->start(err)) << err;
        link = pc::makeHostSerialLinkOn(target->slavePath());
    }
    void openLink(int baud) {
        std::string err;
        link->close();
        ASSERT_TRUE(link->open("COM2:" + std::to_string(baud) + ",N,8,1,CS,DS,CD", err)) << err;
    }
    // The first byte that comes back within a second, or nothing.
    std::optional<uint8_t> exchange(uint8_t b) {
        if (!link->writeByte(b)) return std::nullopt;
        if (!link->waitReadable(1000)) return std::nullopt;
        std::string got = link->readAll();
        if (got.empty()) return std::nullopt;
        return uint8_t(got[0]);
    }
    // Loads a short talker into an E9 or D3 and waits until it runs.
    void bootTalker() {
        openLink(1200);
        ASSERT_TRUE(link->writeByte(0xFF));
        for (uint8_t b : {0x8E, 0x00, 0xFF, 0x20, 0xFE}) ASSERT_EQ(exchange(b), b);
        ASSERT_TRUE(target->waitForPhase(sim::Phase::Talker, 5000));
    }
};
