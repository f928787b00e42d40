// The termios serial link.
//
// The descriptor is opened O_NONBLOCK and stays so: every wait (for a byte to
// read, or for room to write one) sleeps in poll(). Raw mode, no flow control
// of any kind, modem lines ignored (CLOCAL), receiver on; input that arrived
// before the open is flushed. Each writeByte() puts exactly one byte into the
// driver. Low latency is asked for where the driver offers it (USB adapters
// otherwise hold received bytes for their latency timer); a pseudo-terminal
// refuses the request and the link goes on without it.
//
// close() first lets the last byte reach the line: it drains the driver and
// then waits out what remains of that byte's character time. A real UART's
// drain already covers this; on a pseudo-terminal it gives the far side the
// time a line would, so a byte written just before the port is reopened at
// another speed is still taken at the speed it was sent at.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serial/serial_host.h"

namespace pc {
namespace {

struct SpeedRow {
    int baud;
    speed_t code;
};
constexpr SpeedRow kSpeedCodes[] = {
    {75, B75},     {110, B110},     {150, B150},     {300, B300},     {600, B600},
    {1200, B1200}, {1800, B1800},   {2400, B2400},   {4800, B4800},   {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

// How long a write may wait for room in the driver before it gives up. With no
// flow control a real port always drains, so this only ends a dead device.
constexpr int kWriteRoomTimeoutMs = 2000;

int64_t nowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t nowMs() { return nowUs() / 1000; }

class HostSerialLink final : public SerialLink {
public:
    HostSerialLink(std::string overridePath, std::string buildDefault)
        : override_(std::move(overridePath)), buildDefault_(std::move(buildDefault)) {}
    ~HostSerialLink() override { close(); }

    bool open(const std::string& spec, std::string& error) override {
        close();
        SerialSettings s;
        if (!parseSerialSpec(spec, s, error)) return false;
        // A link pinned to one device (override_) consults no variable; a
        // failure of any other names the device's source on a line of its own.
        ComDevice device = comDevice(s.comName, buildDefault_);
        std::string path = override_.empty() ? device.path : override_;
        std::string source = override_.empty() ? "\n" + device.describe() : "";
        std::string who = s.comName + " (" + path + ")";
        speed_t code = B0;
        for (const SpeedRow& row : kSpeedCodes)
            if (row.baud == s.baud) code = row.code;

        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error = "Cannot open " + who + ": " + std::strerror(errno) + source;
            return false;
        }
        termios t{};
        if (tcgetattr(fd, &t) != 0) {
            error = "Cannot use " + who + " as a serial port: " + std::strerror(errno) + source;
            ::close(fd);
            return false;
        }
        cfmakeraw(&t);
        t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
        t.c_iflag |= IGNBRK;
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
        t.c_cflag |= CLOCAL | CREAD | (s.dataBits == 7 ? CS7 : CS8);
        if (s.parity != 'N') t.c_cflag |= PARENB | (s.parity == 'O' ? PARODD : 0);
        if (s.stopBits == 2) t.c_cflag |= CSTOPB;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        cfsetispeed(&t, code);
        cfsetospeed(&t, code);
        if (tcsetattr(fd, TCSANOW, &t) != 0) {
            error = "Cannot set " + who + " to " + std::to_string(s.baud) + " baud: " + std::strerror(errno) + source;
            ::close(fd);
            return false;
        }
        askLowLatency(fd);
        tcflush(fd, TCIFLUSH);
        fd_ = fd;
        charUs_ = int64_t(1 + s.dataBits + (s.parity != 'N') + s.stopBits) * 1000000 / s.baud;
        lastWriteUs_ = -1;
        return true;
    }

    bool isOpen() const override { return fd_ >= 0; }

    bool writeByte(uint8_t b) override {
        if (fd_ < 0) return false;
        int64_t deadline = nowMs() + kWriteRoomTimeoutMs;
        for (;;) {
            ssize_t n = ::write(fd_, &b, 1);
            if (n == 1) {
                lastWriteUs_ = nowUs();
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) return false;
            int left = int(deadline - nowMs());
            if (left <= 0) return false;
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, left) < 0 && errno != EINTR) return false;
        }
    }

    bool waitReadable(int timeoutMs) override {
        if (fd_ < 0) return false;
        int64_t deadline = nowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
        for (;;) {
            int left = int(deadline - nowMs());
            if (left < 0) left = 0;
            pollfd p{fd_, POLLIN, 0};
            int r = ::poll(&p, 1, left);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            if (p.revents & POLLIN) return true;
            // Hang-up or error with nothing to read (the far side of a
            // pseudo-terminal went away, an adapter was pulled): the line is
            // silent. Sleep out the budget so a caller that loops on its own
            // deadline does not spin.
            if (left > 0) ::poll(nullptr, 0, left);
            return false;
        }
    }

    std::string readAll() override {
        std::string out;
        if (fd_ < 0) return out;
        char buf[256];
        for (;;) {
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                out.append(buf, size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return out;  // EAGAIN (nothing more), end of file or an error
        }
    }

    void close() override {
        if (fd_ < 0) return;
        if (lastWriteUs_ >= 0) {
            while (tcdrain(fd_) != 0 && errno == EINTR) {
            }
            int64_t left = lastWriteUs_ + charUs_ - nowUs();
            if (left > 0) {
                timespec ts{time_t(left / 1000000), long(left % 1000000) * 1000};
                while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
                }
            }
        }
        ::close(fd_);
        fd_ = -1;
    }

private:
    static void askLowLatency(int fd) {
        serial_struct ss{};
        if (ioctl(fd, TIOCGSERIAL, &ss) != 0) return;  // not a UART driver (pty)
        if (ss.flags & ASYNC_LOW_LATENCY) return;
        ss.flags |= ASYNC_LOW_LATENCY;
        (void)ioctl(fd, TIOCSSERIAL, &ss);  // refused: go on without it
    }

    std::string override_;      // every COM name opens this device, when set
    std::string buildDefault_;  // stands in for the build's defaults, when set
    int fd_ = -1;
    int64_t charUs_ = 0;        // one character on the line at the open speed
    int64_t lastWriteUs_ = -1;  // when the last byte went to the driver
};

}  // namespace

std::unique_ptr<SerialLink> makeHostSerialLink(const std::string& buildDefault) {
    return std::make_unique<HostSerialLink>(std::string(), buildDefault);
}

std::unique_ptr<SerialLink> makeHostSerialLinkOn(const std::string& devicePath) {
    return std::make_unique<HostSerialLink>(devicePath, std::string());
}

}  // namespace pc
