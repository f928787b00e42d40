#!/usr/bin/env python3
"""Counts the bytes a full-screen program writes to its terminal.

Runs PROGRAM on a pseudo-terminal of 80 x 25 with TERM as given, waits until
the first screen is out, then sends each measured key REPEAT times and counts
what comes back after each one (output is considered complete after QUIET
seconds of silence). Finally sends Esc and counts the restore.

    bytes.py PROGRAM [TERM] [REPEAT]
"""
import os
from ptycount import args, drain, finish, spawn

def main():
    prog, term, repeat = args(10)
    pid, fd = spawn(prog, term, unset=("ESCDELAY",))
    first = len(drain(fd, 1.0))
    print(f"TERM={term}")
    print(f"first full screen: {first} bytes")
    for key, what in ((b"h", "one 20-cell attribute run changes (highlight toggled)"),
                      (b"m", "highlight bar moves (two 20-cell runs)")):
        counts = []
        for _ in range(repeat):
            os.write(fd, key)
            counts.append(len(drain(fd)))
        print(f"{what}: min {min(counts)}, max {max(counts)}, mean {sum(counts)/len(counts):.1f} bytes over {repeat}")
    os.write(fd, b"\x1b")
    restore = len(drain(fd, 0.5))
    print(f"restore at exit: {restore} bytes; exit status {finish(pid)}")

main()
