/* wakeup: how late a sleeping thread wakes from an absolute CLOCK_MONOTONIC
 * deadline on this machine (clock_nanosleep TIMER_ABSTIME, one character
 * time at 9600 baud apart, timer slack 1 ns, as the simulated part's paced
 * replies). Prints the lateness distribution in microseconds.
 *
 *   wakeup [count]
 */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <time.h>

static int64_t now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static int cmp64(const void* a, const void* b) {
    int64_t x = *(const int64_t*)a, y = *(const int64_t*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 2000;
    if (n < 10) n = 10;
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    int64_t* late = calloc((size_t)n, sizeof *late);
    int64_t due = now_ns();
    for (int i = 0; i < n; ++i) {
        due += 1041667; /* ten bit times at 9600 baud */
        struct timespec ts = {(time_t)(due / 1000000000), (long)(due % 1000000000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, NULL);
        int64_t now = now_ns();
        late[i] = now - due;
        if (late[i] > 0) due = now; /* the next deadline counts from now: no catching up */
    }
    qsort(late, (size_t)n, sizeof *late, cmp64);
#define P(p) ((double)late[(int)((p) * (n - 1))] / 1000.0)
    printf("wakeup_late_us n=%d p10=%.1f p50=%.1f p90=%.1f p99=%.1f max=%.1f\n", n, P(0.1), P(0.5), P(0.9), P(0.99),
           P(1.0));
    free(late);
    return 0;
}
