// Line speeds by number through termios2, on real pseudo-terminals: the
// rates a part's SCI runs at beyond termios's names, set on the slave and
// read back on both ends (the simulated part reads the master).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "serial/termios2.h"

namespace {

struct PtyPair {
    int master = -1, slave = -1;
    PtyPair() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        char name[128] = {};
        if (ptsname_r(master, name, sizeof name) != 0) return;
        slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~PtyPair() {
        for (int fd : {master, slave})
            if (fd >= 0) ::close(fd);
    }
};

TEST(Termios2, ARateTermiosHasNoNameForIsHeldAndReadBackOnBothEnds) {
    for (int rate : {125000, 62500, 31250, 7812}) {
        SCOPED_TRACE(rate);
        PtyPair pty;
        ASSERT_GE(pty.slave, 0);
        std::string error;
        ASSERT_TRUE(setCustomBaud(pty.slave, rate, error)) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(readBaud(pty.slave), rate);
        EXPECT_EQ(readBaud(pty.master), rate) << "the master reports the slave's rate";
        // The rest of the line settings stay as they were.
        termios t{};
        ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
        EXPECT_TRUE(t.c_cflag & CREAD);
    }
}

TEST(Termios2, AClassicRateSetThroughTermiosReadsBackAsItsNumber) {
    struct Case {
        speed_t code;
        int rate;
    };
    for (Case c : {Case{B1200, 1200}, Case{B9600, 9600}, Case{B115200, 115200}}) {
        PtyPair pty;
        ASSERT_GE(pty.slave, 0);
        termios t{};
        ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
        cfsetispeed(&t, c.code);
        cfsetospeed(&t, c.code);
        ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &t), 0);
        EXPECT_EQ(readBaud(pty.master), c.rate);
    }
}

TEST(Termios2, ADescriptorThatIsNoTerminalIsRefusedWithAReason) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::string error;
    EXPECT_FALSE(setCustomBaud(p[0], 62500, error));
    EXPECT_NE(error.find("cannot read the line settings"), std::string::npos) << error;
    EXPECT_EQ(readBaud(p[0]), -1);
    PtyPair pty;
    error.clear();
    EXPECT_FALSE(setCustomBaud(pty.slave, 0, error)) << "0 baud hangs a line up; it is no rate";
    EXPECT_NE(error, "");
    ::close(p[0]);
    ::close(p[1]);
}

}  // namespace
