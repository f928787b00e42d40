// Which host device a COM name stands for: its environment variable when set
// and not empty, else the build's default; and a host link that opens what
// that choice names, or says which device failed and where it came from.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "serial/serial.h"

namespace {

// Sets or clears the two variables for one test and puts back what was there.
class Environment {
public:
    Environment() {
        for (int i = 0; i < 2; ++i) {
            const char* v = std::getenv(kNames[i]);
            if (v) saved_[i] = v;
            unsetenv(kNames[i]);
        }
    }
    ~Environment() {
        for (int i = 0; i < 2; ++i) {
            if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
            else unsetenv(kNames[i]);
        }
    }
    static void set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }

private:
    static constexpr const char* kNames[2] = {"LOADALL_COM1_DEVICE", "LOADALL_COM2_DEVICE"};
    std::optional<std::string> saved_[2];
};

TEST(ComDevice, TheVariableChoosesAndAnEmptyOrMissingOneLeavesTheDefault) {
    Environment env;
    const std::string default1 = pc::comDevice("COM1").path;
    const std::string default2 = pc::comDevice("COM2").path;
    ASSERT_FALSE(default1.empty());
    ASSERT_FALSE(default2.empty());
    struct Case {
        const char* com;        // as the program names it
        const char* variable;   // the one that must be read
        const char* value;      // nullptr: unset
        const char* other;      // the other name's variable, which must not matter
    };
    const Case cases[] = {
        {"COM2", "LOADALL_COM2_DEVICE", "/dev/ttyUSB0", nullptr},
        {"COM2", "LOADALL_COM2_DEVICE", "/dev/ttyACM0", "/dev/ttyUSB3"},
        {"com2", "LOADALL_COM2_DEVICE", "/dev/ttyUSB0", nullptr},
        {"COM2", "LOADALL_COM2_DEVICE", "", "/dev/ttyUSB3"},
        {"COM2", "LOADALL_COM2_DEVICE", nullptr, "/dev/ttyUSB3"},
        {"COM1", "LOADALL_COM1_DEVICE", "/dev/ttyUSB1", "/dev/ttyUSB3"},
        {"COM1", "LOADALL_COM1_DEVICE", "", nullptr},
        {"COM1", "LOADALL_COM1_DEVICE", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const bool com1 = std::string(c.variable) == "LOADALL_COM1_DEVICE";
        Environment::set(c.variable, c.value);
        Environment::set(com1 ? "LOADALL_COM2_DEVICE" : "LOADALL_COM1_DEVICE", c.other);
        const bool chosen = c.value && *c.value;
        const std::string expected = chosen ? c.value : com1 ? default1 : default2;
        const std::string name = com1 ? "COM1" : "COM2";
        SCOPED_TRACE(std::string(c.com) + " with " + c.variable + "=" + (c.value ? c.value : "(unset)"));

        pc::ComDevice d = pc::comDevice(c.com);
        EXPECT_EQ(d.comName, name);
        EXPECT_EQ(d.variable, c.variable);
        EXPECT_EQ(d.path, expected);
        EXPECT_EQ(d.fromVariable, chosen);
        EXPECT_EQ(pc::comDevicePath(c.com), expected);
        EXPECT_EQ(d.describe(), chosen ? name + " is " + expected + " (from " + c.variable + ")"
                                       : name + " is " + expected + " (the build's default; set " + c.variable +
                                             " to choose another)");
        // A program's own default gives way to the variable just the same.
        EXPECT_EQ(pc::comDevice(c.com, "/tmp/sim-link").path, chosen ? expected : "/tmp/sim-link");
    }
}

TEST(ComDevice, NamesOtherThanTheTwoPortsHaveNoDeviceWhateverTheEnvironment) {
    Environment env;
    setenv("LOADALL_COM3_DEVICE", "/dev/ttyUSB0", 1);
    for (const char* name : {"COM3", "LPT1", "COM", ""}) {
        pc::ComDevice d = pc::comDevice(name, "/tmp/sim-link");
        EXPECT_EQ(d.path, "") << name;
        EXPECT_FALSE(d.fromVariable) << name;
    }
    unsetenv("LOADALL_COM3_DEVICE");
}

// A pseudo-terminal whose slave a link can open by path.
struct Pty {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    std::string slave;
    Pty() {
        char name[128] = {};
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 && ptsname_r(master, name, sizeof name) == 0)
            slave = name;
    }
    ~Pty() {
        if (master >= 0) close(master);
    }
};

TEST(HostLinkDevice, OpensTheDeviceTheVariableNamesAtEachOpen) {
    Environment env;
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    auto link = pc::makeHostSerialLink("/nonexistent-dir/default");
    std::string err;
    // The program's default is absent; the variable, set after the link was
    // made, leads it to the pseudo-terminal.
    setenv("LOADALL_COM2_DEVICE", pty.slave.c_str(), 1);
    ASSERT_TRUE(link->open("COM2:1200,N,8,1,CS,DS,CD", err)) << err;
    ASSERT_TRUE(link->writeByte(0x5A));
    link->close();
    char got = 0;
    EXPECT_EQ(read(pty.master, &got, 1), 1);
    EXPECT_EQ(got, 0x5A);

    unsetenv("LOADALL_COM2_DEVICE");
    EXPECT_FALSE(link->open("COM2:1200,N,8,1,CS,DS,CD", err));
    EXPECT_NE(err.find("/nonexistent-dir/default"), std::string::npos) << err;
}

TEST(HostLinkDevice, AFailureNamesTheDeviceAndWhereItCameFrom) {
    Environment env;
    struct Case {
        const char* value;  // LOADALL_COM1_DEVICE; nullptr: unset
        const char* cause;
    };
    const Case cases[] = {
        {"/nonexistent-dir/ttyUSB0", "No such file or directory"},
        {"/dev/null", "Inappropriate ioctl for device"},
        {nullptr, ""},  // the program's default below, absent
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        Environment::set("LOADALL_COM1_DEVICE", c.value);
        auto link = pc::makeHostSerialLink("/nonexistent-dir/default");
        std::string err;
        EXPECT_FALSE(link->open("COM1:9600,N,8,1,CS,DS,CD", err));
        const pc::ComDevice d = pc::comDevice("COM1", "/nonexistent-dir/default");
        const std::string first = err.substr(0, err.find('\n'));
        EXPECT_NE(first.find("COM1 (" + d.path + ")"), std::string::npos) << err;
        EXPECT_NE(first.find(c.cause), std::string::npos) << err;
        EXPECT_EQ(err.substr(err.find('\n') + 1), d.describe());
    }
}

}  // namespace
