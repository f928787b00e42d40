/*
 * Implements Link on a host serial device through termios. openTermios opens the path
 * non-blocking, rejects anything that is not a terminal, and sets raw 8N1 at 1200 baud.
 * TermiosLink then owns the descriptor and closes it when destroyed. Each failing call stores its
 * message for error() through fail(). Because the descriptor is non-blocking, writes and reads do
 * their waiting in poll().
 */
#include "hc11prog/link.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace hc11prog {

namespace {

speed_t speedOf(int baud) {
    switch (baud) {
        case 1200: return B1200;
        case 9600: return B9600;
        case 19200: return B19200;
        // Any other rate maps to B0, which setSpeed reports as an error.
        default: return B0;
    }
}

class TermiosLink final : public Link {
public:
    explicit TermiosLink(int fd) : fd_(fd) {}
    ~TermiosLink() override { ::close(fd_); }

    bool setSpeed(int baud) override {
        termios t{};
        if (tcgetattr(fd_, &t) != 0) return fail("cannot read the line settings");
        // Raw mode: no echo, no line editing, 8-bit characters.
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        // One stop bit, no parity, no hardware flow control.
        t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
        // read() returns at once with what is there; the waiting is done by poll() in read.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        speed_t s = speedOf(baud);
        if (s == B0) return fail("no such line speed: " + std::to_string(baud));
        cfsetispeed(&t, s);
        cfsetospeed(&t, s);
        // TCSADRAIN: bytes already written still go out at the old speed.
        if (tcsetattr(fd_, TCSADRAIN, &t) != 0) return fail("cannot set the line speed");
        return true;
    }

    bool write(const uint8_t* bytes, size_t n) override {
        size_t done = 0;
        while (done < n) {
            ssize_t w = ::write(fd_, bytes + done, n - done);
            if (w > 0) {
                done += size_t(w);
                continue;
            }
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 && errno == EAGAIN) {
                pollfd p{fd_, POLLOUT, 0};
                // Waits up to 5 s for room in the output. A timeout and a hang-up get different
                // messages.
                int r = poll(&p, 1, 5000);
                if (r > 0 && !(p.revents & (POLLERR | POLLHUP))) continue;
                return fail(r == 0 ? "the line does not take bytes" : "the device hung up");
            }
            return fail(std::string("write failed: ") + strerror(errno));
        }
        return true;
    }

    int read(uint8_t* into, size_t max, int timeoutMs) override {
        pollfd p{fd_, POLLIN, 0};
        int r;
        do r = poll(&p, 1, timeoutMs);
        while (r < 0 && errno == EINTR);
        if (r == 0) return 0;
        // The comma expression stores the message and then returns -1.
        if (r < 0) return fail(std::string("poll failed: ") + strerror(errno)), -1;
        ssize_t got = ::read(fd_, into, max);
        if (got > 0) return int(got);
        // Readable but EAGAIN or EINTR on the read itself counts as nothing in time, not as a
        // failure.
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
        // Readable with nothing to read, or an error such as EIO: the other end is gone.
        fail(got == 0 ? "the device hung up" : std::string("read failed: ") + strerror(errno));
        return -1;
    }

    void discardInput() override { tcflush(fd_, TCIFLUSH); }
    std::string error() const override { return error_; }

private:
    bool fail(const std::string& what) {
        error_ = what;
        return false;
    }
    int fd_;
    std::string error_;
};

}  // namespace

std::unique_ptr<Link> openTermios(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open: ") + strerror(errno);
        return nullptr;
    }
    if (!isatty(fd)) {
        ::close(fd);
        error = "not a serial device";
        return nullptr;
    }
    auto link = std::make_unique<TermiosLink>(fd);
    // On failure the unique_ptr is destroyed here, and its destructor closes the descriptor.
    if (!link->setSpeed(1200)) {
        error = link->error();
        return nullptr;
    }
    return link;
}

}  // namespace hc11prog
