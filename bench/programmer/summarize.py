#!/usr/bin/env python3
"""Summary of bench/programmer/run.sh's result files: <mode>-<who>-<rep>.txt,
each of "key value" lines (load_bench and roundtrip --load print the same
keys). Medians with the range over the repetitions; ratios are taken per
repetition (the programmer's run against the C run next to it) and against
the wire time worked out from the bytes."""
import glob
import os
import statistics
import sys


def load(path):
    d = {}
    for line in open(path):
        parts = line.split()
        if len(parts) == 2:
            try:
                d[parts[0]] = float(parts[1])
            except ValueError:
                pass
    return d


def runs(res, mode, who):
    out = []
    for p in sorted(glob.glob(os.path.join(res, f"{mode}-{who}-*.txt"))):
        rep = int(p.rsplit("-", 1)[1].split(".")[0])
        out.append((rep, load(p)))
    return [d for _, d in sorted(out, key=lambda x: x[0])]


def spread(values, fmt="{:.3f}"):
    if not values:
        return "n/a"
    return (fmt.format(statistics.median(values)) + " (" + fmt.format(min(values)) + " .. "
            + fmt.format(max(values)) + ", n=" + str(len(values)) + ")")


def both(d, key):
    return d["talker_" + key] + d["programming_" + key]


def main(res):
    fast_p, fast_c = runs(res, "fast", "prog"), runs(res, "fast", "c")
    if fast_p and fast_c:
        print("== host overhead: part answering at once (seconds; median (min .. max))")
        print(f"bytes at 9600: programmer {fast_p[0]['programming_bytes']:.0f}, C {fast_c[0]['programming_bytes']:.0f}")
        print("programming phase, programmer  ", spread([d["programming_span_s"] for d in fast_p], "{:.4f}"))
        print("programming phase, C           ", spread([d["programming_span_s"] for d in fast_c], "{:.4f}"))
        print("per byte us, programmer        ", spread([d["programming_per_byte_us"] for d in fast_p], "{:.1f}"))
        print("per byte us, C                 ", spread([d["programming_per_byte_us"] for d in fast_c], "{:.1f}"))
        pr = [p["programming_span_s"] / c["programming_span_s"] for p, c in zip(fast_p, fast_c)]
        print("ratio programmer / C, 9600 phase", spread(pr))
        whole = [both(p, "span_s") / both(c, "span_s") for p, c in zip(fast_p, fast_c)]
        print("ratio programmer / C, both phases", spread(whole))
        med = statistics.median
        print(f"ratio of the medians, 9600 phase {med([d['programming_span_s'] for d in fast_p]) / med([d['programming_span_s'] for d in fast_c]):.3f}")

    paced_p, paced_c = runs(res, "paced", "prog"), runs(res, "paced", "c")
    if paced_p:
        print("== paced to the line time: span / wire time (median (min .. max))")
        for name, rs in (("programmer", paced_p), ("C", paced_c)):
            if not rs:
                continue
            print(f"{name:11s} 9600 phase  ", spread([d["programming_span_s"] / d["programming_wire_s"] for d in rs]))
            print(f"{name:11s} 1200 phase  ", spread([d["talker_span_s"] / d["talker_wire_s"] for d in rs]))
            print(f"{name:11s} whole Load  ", spread([both(d, "span_s") / both(d, "wire_s") for d in rs]))
        print(f"wire time: 9600 phase {paced_p[0]['programming_wire_s']:.4f} s, 1200 phase {paced_p[0]['talker_wire_s']:.4f} s")
        if paced_c:
            pr = [p["programming_span_s"] / c["programming_span_s"] for p, c in zip(paced_p, paced_c)]
            print("programmer / C, 9600 phase ", spread(pr))

    slow = runs(res, "slow", "prog")
    if slow:
        print("== part delaying every echo by 5 ms: programmer CPU, % of one core")
        print("9600 phase", spread([d["programming_cpu_pct"] for d in slow], "{:.2f}"))
        print("1200 phase", spread([d["talker_cpu_pct"] for d in slow], "{:.2f}"))

    print("== turnaround, echo readable -> next byte written, 9600 phase (us; median over runs, worst run)")
    for mode in ("fast", "paced", "slow"):
        for who, label in (("prog", "programmer"), ("c", "C")):
            rs = runs(res, mode, who)
            if not rs:
                continue
            cols = []
            for p in ("p50", "p90", "p99", "p999", "max"):
                v = [d[f"programming_turnaround_us_{p}"] for d in rs]
                cols.append(f"{p} {statistics.median(v):.1f}/{max(v):.1f}")
            n = sum(d["programming_turnaround_n"] for d in rs)
            print(f"{mode:5s} {label:10s} n={n:.0f}  " + "  ".join(cols))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
