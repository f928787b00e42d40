/* roundtrip: the floor for a byte-by-byte echo exchange on a pseudo-terminal.
 *
 *   roundtrip [--baud N] <tty-path> <count>   <count> bytes against an echoing
 *                                              far side (hc11sim --echo prints
 *                                              its path)
 *   roundtrip [--baud N] --self <count>        forks its own echoing far side
 *   roundtrip --load <tty-path> <records> [--settle-ms N]
 *                                              the wire bytes of load_bench's
 *                                              Load (bench/programmer) against
 *                                              hc11sim in its protocol mode
 *
 * Per byte: write one byte, sleep in poll() until the echo is readable, read
 * everything waiting, check the echo, send the next byte at once. Reports the
 * round trip (write to echo readable) and the turnaround (echo readable to
 * the next byte written) as distributions in microseconds.
 *
 * --load sends what the programmer sends for load_bench's files: at 1200
 * baud the start byte FF (not awaited) and the talker's 64 data bytes; then,
 * after --settle-ms (default 100, untimed; the part's loader starts the
 * talker once its line has been idle), at 9600 baud the record count and per
 * record address high, address low, 23 (hex) and 32 data bytes. It prints
 * the same "key value" lines as load_bench: per session the bytes, the wire
 * time (ten bit times per character, each byte and its echo), the span from
 * the first byte written to the last echo read, and the turnaround.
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

static double pct(const int64_t* v, int n, double p) { return n ? (double)v[(int)(p * (n - 1))] / 1000.0 : 0; }

static void report(const char* name, int64_t* v, int n) {
    if (n <= 0) return;
    qsort(v, (size_t)n, sizeof *v, cmp64);
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += (double)v[i];
    printf("%s_us n=%d min=%.1f p50=%.1f p90=%.1f p99=%.1f max=%.1f mean=%.1f\n", name, n, pct(v, n, 0),
           pct(v, n, 0.5), pct(v, n, 0.9), pct(v, n, 0.99), pct(v, n, 1), sum / n / 1000.0);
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

static int open_port(const char* path, int baud) {
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        fprintf(stderr, "roundtrip: cannot open %s: %s\n", path, strerror(errno));
        exit(1);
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
    return fd;
}

/* One port session: the bytes in order, each echo awaited except that of a
 * leading start byte. */
struct session {
    int64_t first_write, last_read;
    int64_t *rtt, *turn;
    int nrtt, nturn, lost, bad;
};

/* stop_on_error: end the session at the first missing or wrong echo, as the
 * programmer does (otherwise every later byte waits out its time-out). */
static void run_session(int fd, const unsigned char* bytes, int count, int start_byte, int stop_on_error,
                        struct session* s) {
    memset(s, 0, sizeof *s);
    s->rtt = calloc((size_t)count + 1, sizeof *s->rtt);
    s->turn = calloc((size_t)count + 1, sizeof *s->turn);
    int64_t echo_at = -1;
    for (int i = 0; i < count; ++i) {
        unsigned char b = bytes[i], in[64];
        int64_t t0 = now_ns();
        while (write(fd, &b, 1) != 1) {
            struct pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, 1000);
        }
        int64_t t_written = now_ns();
        if (i == 0) s->first_write = t_written;
        if (echo_at >= 0) s->turn[s->nturn++] = t_written - echo_at;
        echo_at = -1;
        if (i == 0 && start_byte) continue;
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) {
            ++s->lost;
            if (stop_on_error) return;
            continue;
        }
        echo_at = now_ns();
        s->rtt[s->nrtt++] = echo_at - t0;
        ssize_t n = read(fd, in, sizeof in);
        s->last_read = now_ns();
        if (n < 1 || in[0] != b) {
            ++s->bad;
            if (stop_on_error) return;
        }
    }
}

static void print_load_session(const char* name, struct session* s, int count, int baud, int start_byte) {
    int echoed = start_byte ? count - 1 : count;
    double span = (double)(s->last_read - s->first_write) / 1e9;
    printf("%s_bytes %d\n%s_wire_s %.6f\n%s_span_s %.6f\n", name, count, name, (double)(count + echoed) * 10 / baud,
           name, span);
    printf("%s_per_byte_us %.2f\n%s_lost %d\n%s_wrong %d\n", name, span * 1e6 / count, name, s->lost, name, s->bad);
    qsort(s->turn, (size_t)s->nturn, sizeof *s->turn, cmp64);
    printf("%s_turnaround_n %d\n", name, s->nturn);
    const char* labels[] = {"p50", "p90", "p99", "p999", "max"};
    const double ps[] = {0.5, 0.9, 0.99, 0.999, 1.0};
    for (int i = 0; i < 5; ++i) printf("%s_turnaround_us_%s %.1f\n", name, labels[i], pct(s->turn, s->nturn, ps[i]));
}

/* The wire bytes of load_bench's files (bench/programmer/load_bench.cpp):
 * talker records of seeds 1 and 2, programming record r at 1000h + 32r with
 * seed r; data byte i of a record with seed k is 7k + i. */
static int load(const char* path, int records, int settle_ms) {
    unsigned char talker[65];
    int nt = 0;
    talker[nt++] = 0xFF;
    for (int k = 1; k <= 2; ++k)
        for (int i = 0; i < 32; ++i) talker[nt++] = (unsigned char)(7 * k + i);
    int np = 0;
    unsigned char* prog = malloc((size_t)records * 35 + 1);
    prog[np++] = (unsigned char)records;
    for (int r = 0; r < records; ++r) {
        unsigned addr = 0x1000u + 32u * (unsigned)r;
        prog[np++] = (unsigned char)(addr >> 8);
        prog[np++] = (unsigned char)addr;
        prog[np++] = 0x23;
        for (int i = 0; i < 32; ++i) prog[np++] = (unsigned char)(7 * r + i);
    }
    struct session st, sp;
    int fd = open_port(path, 1200);
    run_session(fd, talker, nt, 1, 1, &st);
    close(fd);
    struct timespec settle = {settle_ms / 1000, (long)(settle_ms % 1000) * 1000000L};
    nanosleep(&settle, NULL);
    if (st.lost || st.bad) { /* the talker is not running: nothing to send it */
        fprintf(stderr, "roundtrip: the talker download failed\n");
        return 1;
    }
    fd = open_port(path, 9600);
    run_session(fd, prog, np, 0, 1, &sp);
    close(fd);
    printf("records %d\n", records);
    print_load_session("talker", &st, nt, 1200, 1);
    print_load_session("programming", &sp, np, 9600, 0);
    int ok = !st.lost && !st.bad && !sp.lost && !sp.bad;
    free(prog);
    free(st.rtt), free(st.turn), free(sp.rtt), free(sp.turn);
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    int baud = 9600, self = 0, argi = 1, load_mode = 0, settle_ms = 100;
    const char* path = NULL;
    while (argi < argc && argv[argi][0] == '-' && argv[argi][1] == '-') {
        if (!strcmp(argv[argi], "--baud") && argi + 1 < argc) baud = atoi(argv[argi + 1]), argi += 2;
        else if (!strcmp(argv[argi], "--settle-ms") && argi + 1 < argc) settle_ms = atoi(argv[argi + 1]), argi += 2;
        else if (!strcmp(argv[argi], "--self")) self = 1, argi += 1;
        else if (!strcmp(argv[argi], "--load")) load_mode = 1, argi += 1;
        else break;
    }
    if (!self && argi < argc) path = argv[argi++];
    if (argi + 2 < argc && !strcmp(argv[argi + 1], "--settle-ms")) settle_ms = atoi(argv[argi + 2]);
    if (argi >= argc || (!self && !path)) {
        fprintf(stderr, "usage: roundtrip [--baud N] <tty-path> <count> | roundtrip [--baud N] --self <count>\n"
                        "       roundtrip --load <tty-path> <records> [--settle-ms N]\n");
        return 2;
    }
    int count = atoi(argv[argi]);
    if (load_mode) return load(path, count > 0 && count <= 255 ? count : 255, settle_ms);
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

    int fd = open_port(path, baud);
    unsigned char* bytes = malloc((size_t)count);
    for (int i = 0; i < count; ++i) bytes[i] = (unsigned char)(i * 7 + 1);
    struct session s;
    int64_t start = now_ns();
    run_session(fd, bytes, count, 0, 0, &s);
    int64_t total = now_ns() - start;
    printf("bytes=%d lost=%d wrong=%d total_us=%.0f per_byte_us=%.1f\n", count, s.lost, s.bad,
           (double)total / 1000.0, (double)total / 1000.0 / count);
    report("roundtrip", s.rtt, s.nrtt);
    report("turnaround", s.turn, s.nturn);
    close(fd);
    if (child > 0) {
        kill(child, SIGTERM);
        waitpid(child, NULL, 0);
    }
    int failed = s.lost || s.bad;
    free(bytes), free(s.rtt), free(s.turn);
    return failed ? 1 : 0;
}
