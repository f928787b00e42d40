/* roundtrip: the floor for a byte-by-byte echo exchange on a pseudo-terminal.
 *
 *   roundtrip [--baud N] <tty-path> <count>   against an echoing far side
 *                                              (hc11sim --echo prints its path)
 *   roundtrip [--baud N] --self <count>        forks its own echoing far side
 *
 * Per byte: write one byte, sleep in poll() until the echo is readable, read
 * everything waiting, check the echo, send the next byte at once. Reports the
 * round trip (write to echo readable) and the turnaround (echo readable to
 * the next byte written) as distributions in microseconds, one "key value"
 * pair per field so that scripts can pick them up.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static int64_t now_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

static int cmp64(const void* a, const void* b) {
    int64_t x = *(const int64_t*)a, y = *(const int64_t*)b;
    return (x > y) - (x < y);
}

static void report(const char* name, int64_t* v, int n) {
    if (n <= 0) return;
    qsort(v, (size_t)n, sizeof *v, cmp64);
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += (double)v[i];
#define PCT(p) ((double)v[(int)((p) * (n - 1))] / 1000.0)
    printf("%s_us n=%d min=%.1f p50=%.1f p90=%.1f p99=%.1f max=%.1f mean=%.1f\n", name, n,
           (double)v[0] / 1000.0, PCT(0.5), PCT(0.9), PCT(0.99), (double)v[n - 1] / 1000.0, sum / n / 1000.0);
#undef PCT
}

/* The far side for --self: echo everything, sleeping in poll(). */
static void echo_forever(int master) {
    unsigned char buf[256];
    for (;;) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR) _exit(1);
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) (void)!write(master, buf, (size_t)n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR)) _exit(0);
    }
}

static speed_t speed_code(int baud) {
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    default: return B9600;
    }
}

int main(int argc, char** argv) {
    int baud = 9600, self = 0, argi = 1;
    const char* path = NULL;
    while (argi < argc && argv[argi][0] == '-' && argv[argi][1] == '-') {
        if (!strcmp(argv[argi], "--baud") && argi + 1 < argc) baud = atoi(argv[argi + 1]), argi += 2;
        else if (!strcmp(argv[argi], "--self")) self = 1, argi += 1;
        else break;
    }
    if (!self && argi < argc) path = argv[argi++];
    if (argi >= argc || (!self && !path)) {
        fprintf(stderr, "usage: roundtrip [--baud N] <tty-path> <count> | roundtrip [--baud N] --self <count>\n");
        return 2;
    }
    int count = atoi(argv[argi]);
    if (count <= 0) count = 1000;

    pid_t child = -1;
    char slave[128];
    if (self) {
        int m = posix_openpt(O_RDWR | O_NOCTTY);
        if (m < 0 || grantpt(m) || unlockpt(m) || ptsname_r(m, slave, sizeof slave)) {
            perror("roundtrip: pty");
            return 1;
        }
        int keep = open(slave, O_RDWR | O_NOCTTY); /* raw before the echo starts */
        struct termios t;
        tcgetattr(keep, &t);
        cfmakeraw(&t);
        tcsetattr(keep, TCSANOW, &t);
        child = fork();
        if (child == 0) echo_forever(m);
        close(m);
        close(keep);
        path = slave;
    }

    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        fprintf(stderr, "roundtrip: cannot open %s: %s\n", path, strerror(errno));
        return 1;
    }
    struct termios t;
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~CRTSCTS;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed_code(baud));
    cfsetospeed(&t, speed_code(baud));
    tcsetattr(fd, TCSANOW, &t);
    tcflush(fd, TCIFLUSH);

    int64_t* rtt = calloc((size_t)count, sizeof *rtt);
    int64_t* turn = calloc((size_t)count, sizeof *turn);
    int nturn = 0, bad = 0, lost = 0;
    int64_t start = now_ns(), echo_at = -1;
    for (int i = 0; i < count; ++i) {
        unsigned char b = (unsigned char)(i * 7 + 1), in[64];
        int64_t t0 = now_ns();
        while (write(fd, &b, 1) != 1) {
            struct pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, 1000);
        }
        int64_t t_written = now_ns();
        if (echo_at >= 0) turn[nturn++] = t_written - echo_at;
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) {
            ++lost;
            echo_at = -1;
            continue;
        }
        echo_at = now_ns();
        rtt[i - lost] = echo_at - t0;
        ssize_t n = read(fd, in, sizeof in);
        if (n < 1 || in[0] != b) ++bad;
    }
    int64_t total = now_ns() - start;
    printf("bytes=%d lost=%d wrong=%d total_us=%.0f per_byte_us=%.1f\n", count, lost, bad, (double)total / 1000.0,
           (double)total / 1000.0 / count);
    report("roundtrip", rtt, count - lost);
    report("turnaround", turn, nturn);
    close(fd);
    if (child > 0) {
        kill(child, SIGTERM);
        waitpid(child, NULL, 0);
    }
    free(rtt);
    free(turn);
    return lost || bad ? 1 : 0;
}
