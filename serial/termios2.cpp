/*
 * Sets and reads a tty's line speed as a plain number of baud through the kernel's termios2 ioctls
 * and BOTHER. setCustomBaud writes the rate, then checks it with readBaud and fails when the
 * device holds a rate more than 1% away.
 */
#include "serial/termios2.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>


bool setCustomBaud(int fd, int baud, std::string& error) {
    if (baud <= 0) {
        error = "line speed " + std::to_string(baud) + " is not a rate";
        return false;
    }
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0) {
        error = std::string("cannot read the line settings: ") + std::strerror(errno);
        return false;
    }
    // Both the output speed code and the input one (shifted by IBSHIFT) are cleared before both
    // are marked BOTHER, so the kernel takes c_ispeed and c_ospeed as numbers.
    t.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = speed_t(baud);
    t.c_ospeed = speed_t(baud);
    if (::ioctl(fd, TCSETS2, &t) != 0) {
        error = "cannot set " + std::to_string(baud) + " baud: " + std::strerror(errno);
        return false;
    }
    // A driver may round to what its divider reaches, or ignore the request.
    const int held = readBaud(fd);
    // The tolerance is 1%: asking for 62500 and holding 62000 gives 500 × 100 = 50000, within
    // 62500, and passes; holding 61800 gives 70000 and fails.
    if (held <= 0 || std::abs(held - baud) * 100 > baud) {
        error = "the device holds " + std::to_string(held) + " baud after a request for " + std::to_string(baud);
        return false;
    }
    return true;
}

int readBaud(int fd) {
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0) return -1;
    return int(t.c_ospeed);
}

