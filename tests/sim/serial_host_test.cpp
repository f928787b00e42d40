// The termios link over a real pseudo-terminal: what the far side sees of the
// settings and the bytes, and the device specifications the link accepts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "serial/serial_host.h"
#include "pty_fixture.h"

namespace {

// Two specifications that differ only in speed, so a test can reopen the same link at another
// rate.
constexpr const char* kSpec1200 = "COM2:1200,N,8,1,CS,DS,CD";
constexpr const char* kSpec9600 = "COM2:9600,N,8,1,CS,DS,CD";

// The table covers lowercase input, which comes back as "COM1" and 'N'. It also covers non-default
// parity, data and stop bits, options that carry numbers (CS1000, DS0), and a bare speed that
// falls back to N, 8, 1.
TEST(SerialSpec, AcceptedSpecificationsGiveTheirSettings) {
    struct Case {
        const char* spec;
        const char* com;
        int baud;
        char parity;
        int data, stop;
    };
    const Case cases[] = {
        {"COM2:1200,N,8,1,CS,DS,CD", "COM2", 1200, 'N', 8, 1},
        {"COM2:9600,N,8,1,CS,DS,CD", "COM2", 9600, 'N', 8, 1},
        {"COM1:1200,N,8,1,CS,DS,CD", "COM1", 1200, 'N', 8, 1},
        {"com1:9600,n,8,1,cs,ds,cd", "COM1", 9600, 'N', 8, 1},
        {"COM1:2400,E,7,2,CS1000,DS0,CD,RS,BIN", "COM1", 2400, 'E', 7, 2},
        {"COM2:300", "COM2", 300, 'N', 8, 1},
    };
    for (const Case& c : cases) {
        pc::SerialSettings s;
        std::string err;
        // ASSERT stops at the first refused specification, since its settings would mean nothing;
        // the spec and the reason go into the failure message.
        ASSERT_TRUE(pc::parseSerialSpec(c.spec, s, err)) << c.spec << ": " << err;
        EXPECT_EQ(s.comName, c.com) << c.spec;
        EXPECT_EQ(s.baud, c.baud) << c.spec;
        EXPECT_EQ(s.parity, c.parity) << c.spec;
        EXPECT_EQ(s.dataBits, c.data) << c.spec;
        EXPECT_EQ(s.stopBits, c.stop) << c.spec;
    }
}

// Every refusal must carry both a reason fragment and the whole specification text. For example,
// "COM2:1234,N,8,1" must mention "unsupported speed 1234". RS is accepted in the table above, but
// RS5 is refused.
TEST(SerialSpec, MalformedSpecificationsAreRefusedWithTheReason) {
    struct Case {
        const char* spec;
        const char* why;
    };
    const Case cases[] = {
        {"COM2", "no ':'"},          {"COM3:1200,N,8,1", "unknown device COM3"},
        {"COM2:,N,8,1", "no speed"}, {"COM2:1234,N,8,1", "unsupported speed 1234"},
        {"COM2:1200,X,8,1", "parity"}, {"COM2:1200,N,9,1", "data bits"},
        {"COM2:1200,N,8,3", "stop bits"}, {"COM2:1200,N,8,1,CS,XY", "unknown option XY"},
        {"COM2:1200,N,8,1,RS5", "unknown option RS5"},
    };
    for (const Case& c : cases) {
        pc::SerialSettings s;
        std::string err;
        EXPECT_FALSE(pc::parseSerialSpec(c.spec, s, err)) << c.spec;
        EXPECT_NE(err.find(c.why), std::string::npos) << c.spec << " -> " << err;
        EXPECT_NE(err.find(c.spec), std::string::npos) << err;
    }
}

// Names match regardless of case, and anything but COM1 and COM2 maps to an empty path, other
// device names like LPT1 included.
TEST(SerialSpec, OnlyTheTwoComNamesHaveDevices) {
    EXPECT_FALSE(pc::comDevicePath("COM1").empty());
    EXPECT_FALSE(pc::comDevicePath("COM2").empty());
    EXPECT_EQ(pc::comDevicePath("com2"), pc::comDevicePath("COM2"));
    EXPECT_EQ(pc::comDevicePath("COM3"), "");
    EXPECT_EQ(pc::comDevicePath("LPT1"), "");
}

class HostLink : public ::testing::Test {
protected:
    Pty pty;
    // pty is declared before link, so pty.slave is filled in before makeHostSerialLinkOn reads it,
    // and the link is destroyed before the master closes.
    std::unique_ptr<pc::SerialLink> link = pc::makeHostSerialLinkOn(pty.slave);
    void openAt(const char* spec) {
        std::string err;
        ASSERT_TRUE(link->open(spec, err)) << err;
        ASSERT_TRUE(link->isOpen());
    }
};

TEST_F(HostLink, FarSideSeesRawEightNOneAtTheRequestedSpeed) {
    struct Case {
        const char* spec;
        speed_t speed;
    };
    // The 1200 case comes again after 9600 to show that each reopen applies its own speed rather
    // than keeping the last one.
    for (Case c : {Case{kSpec1200, B1200}, Case{kSpec9600, B9600}, Case{kSpec1200, B1200}}) {
        openAt(c.spec);
        termios t = pty.settings();
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.spec;
        EXPECT_EQ(cfgetispeed(&t), c.speed) << c.spec;
        // Together these checks mean raw 8N1: no parity, one stop bit, no hardware or software
        // flow control, and the receiver on with modem lines ignored. They also rule out line
        // editing, echo, signals, CR/NL translation, bit stripping and output processing.
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_NE(t.c_cflag & CLOCAL, 0u);
        EXPECT_NE(t.c_cflag & CREAD, 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        link->close();
        EXPECT_FALSE(link->isOpen());
    }
}

TEST_F(HostLink, EveryByteWrittenIsExactlyOneByteOnTheLine) {
    openAt(kSpec1200);
    // Line ends, flow-control and signal characters, and the extremes.
    const std::vector<uint8_t> bytes = {0xFF, 0x7E, 0x0A, 0x0D, 0x11, 0x13, 0x03, 0x1A, 0x00, 0x7F, 0x80, 0xBF};
    // Each byte is read back before the next is written, so a translation that changes a byte
    // fails here and one that adds bytes fails the final check.
    for (uint8_t b : bytes) {
        ASSERT_TRUE(link->writeByte(b));
        EXPECT_EQ(pty.read(1), std::vector<uint8_t>{b}) << int(b);
    }
    EXPECT_TRUE(pty.read(1, 50).empty()) << "nothing may follow the bytes written";
}

TEST_F(HostLink, ReceivedBytesComeBackUntranslatedAndAllAtOnce) {
    openAt(kSpec9600);
    const std::vector<uint8_t> bytes = {0x0D, 0x0A, 0x11, 0x13, 0x03, 0x04, 0x1A, 0x00, 0xFF, 0x7F};
    pty.write(bytes);
    ASSERT_TRUE(link->waitReadable(2000));
    std::string got;
    // Bytes may arrive in pieces; at most 100 rounds with 20 ms waits bound the collection to
    // about 2 s before the comparison.
    for (int i = 0; i < 100 && got.size() < bytes.size(); ++i) {
        got += link->readAll();
        if (got.size() < bytes.size()) link->waitReadable(20);
    }
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), bytes);
    // An empty second read shows that nothing was delivered twice.
    EXPECT_EQ(link->readAll(), "");
}

TEST_F(HostLink, InputWaitingBeforeTheOpenIsFlushed) {
    // The far side talks while nobody has the port open; the link's own open
    // must not hand those bytes to its user.
    int keep = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    // The slave is held open in raw mode so the far side's bytes arrive as written rather than
    // being echoed or edited.
    termios t{};
    tcgetattr(keep, &t);
    cfmakeraw(&t);
    tcsetattr(keep, TCSANOW, &t);
    pty.write({0x41, 0x42, 0x43});
    // The pause gives A, B and C time to reach the slave's input queue before the link opens.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    openAt(kSpec1200);
    // Unflushed, A, B and C would be readable here; the later D shows the link still receives
    // after the flush.
    EXPECT_FALSE(link->waitReadable(100));
    EXPECT_EQ(link->readAll(), "");
    pty.write({0x44});
    ASSERT_TRUE(link->waitReadable(2000));
    EXPECT_EQ(link->readAll(), "D");
    ::close(keep);
}

TEST_F(HostLink, WaitReadableSleepsOutItsBudgetOrWakesForAByte) {
    openAt(kSpec1200);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(link->waitReadable(60));
    // This leaves 5 ms of slack below the 60 ms budget.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(55));
    // The byte comes after 30 ms, so waitReadable must wake on the data well inside its 5000 ms
    // budget.
    std::thread talker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pty.write({0x5A});
    });
    EXPECT_TRUE(link->waitReadable(5000));
    talker.join();
    EXPECT_EQ(link->readAll(), "Z");
}

TEST_F(HostLink, ClosingRightAfterAWriteLetsTheByteReachTheLine) {
    // 1200 baud: 8.3 ms per character on the line.
    openAt(kSpec1200);
    // Ten bits at 1200 baud take 8.33 ms; a close lasting at least 8000 µs shows it waited for the
    // output to drain instead of discarding it.
    ASSERT_TRUE(link->writeByte(0x00));
    auto t0 = std::chrono::steady_clock::now();
    link->close();
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::microseconds(8000));
    EXPECT_EQ(pty.read(1), std::vector<uint8_t>{0x00});
}

TEST_F(HostLink, ASymbolicLinkIsFollowed) {
    // The process id keeps parallel test runs apart. The old link is removed first because
    // create_symlink throws if the name exists.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("serial_link_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::path com2 = dir / "com2";
    std::filesystem::remove(com2);
    std::filesystem::create_symlink(pty.slave, com2);
    auto viaLink = pc::makeHostSerialLinkOn(com2.string());
    std::string err;
    ASSERT_TRUE(viaLink->open(kSpec9600, err)) << err;
    termios t = pty.settings();
    // The speed read through the master shows that the link configured the terminal the symlink
    // points at.
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    ASSERT_TRUE(viaLink->writeByte(0x42));
    EXPECT_EQ(pty.read(1), std::vector<uint8_t>{0x42});
    viaLink->close();
    std::filesystem::remove_all(dir);
}

TEST(HostLinkErrors, APortThatCannotBeOpenedNamesTheDeviceAndTheCause) {
    struct Case {
        std::string path;
        const char* cause;
    };
    // The missing path fails at open with ENOENT. /dev/null opens but is not a terminal, so
    // setting it up fails with ENOTTY. Each message must name the path, the spec's COM name and
    // the system's text.
    const Case cases[] = {
        {"/nonexistent-dir/ttyX", "No such file or directory"},
        {"/dev/null", "Inappropriate ioctl for device"},  // not a terminal
    };
    for (const Case& c : cases) {
        auto link = pc::makeHostSerialLinkOn(c.path);
        std::string err;
        EXPECT_FALSE(link->open(kSpec1200, err)) << c.path;
        EXPECT_FALSE(link->isOpen());
        EXPECT_NE(err.find(c.path), std::string::npos) << err;
        EXPECT_NE(err.find("COM2"), std::string::npos) << err;
        EXPECT_NE(err.find(c.cause), std::string::npos) << err;
        // After a failed open, writing and waiting must report failure.
        EXPECT_FALSE(link->writeByte(0));
        EXPECT_FALSE(link->waitReadable(0));
    }
    auto link = pc::makeHostSerialLinkOn("/dev/null");
    std::string err;
    // An unsupported speed is reported by its value.
    EXPECT_FALSE(link->open("COM2:1201,N,8,1", err));
    EXPECT_NE(err.find("1201"), std::string::npos) << err;
}

TEST(HostLinkErrors, ABuildTimeDeviceIsWhatAPlainLinkOpens) {
    // The default link opens the device the COM name stands for; whatever
    // that is on this machine, a failure names it.
    auto link = pc::makeHostSerialLink();
    std::string err;
    // The check needs the default COM2 device to fail to open; where a real port answers, the test
    // is skipped rather than failed.
    if (link->open(kSpec1200, err)) GTEST_SKIP() << "a real port answers here";
    EXPECT_NE(err.find(pc::comDevicePath("COM2")), std::string::npos) << err;
}

}  // namespace
