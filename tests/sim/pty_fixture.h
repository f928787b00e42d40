// A bare pseudo-terminal for link tests: the test holds the master, the link
// under test opens the slave by path.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

struct Pty {
    int master = -1;
    std::string slave;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        grantpt(master);
        unlockpt(master);
        char name[128] = {};
        ptsname_r(master, name, sizeof name);
        slave = name;
    }
    ~Pty() {
        if (master >= 0) close(master);
    }
    termios settings() const {
        termios t{};
        tcgetattr(master, &t);
        return t;
    }
    // Reads from the master until n bytes came or timeoutMs passed.
    std::vector<uint8_t> read(size_t n, int timeoutMs = 2000) const {
        std::vector<uint8_t> out;
        while (out.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) break;
            uint8_t buf[256];
            ssize_t got = ::read(master, buf, sizeof buf);
            if (got <= 0) break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    void write(const std::vector<uint8_t>& bytes) const { (void)!::write(master, bytes.data(), bytes.size()); }
};
