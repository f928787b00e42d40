#!/usr/bin/env python3
"""Counts the bytes the pick-list box program writes to its terminal when the
highlight moves by one item.

Runs PROGRAM (the part selection demo) on an 80 x 25 pseudo-terminal with TERM
as given, waits for the first screen, then presses Down REPEAT times (the
highlight walks 1-2-3-4-5-1..., always within the window) and counts what
comes back after each press (complete after QUIET seconds of silence).
Prints one sample of the bytes, then ends the program with Esc and a key.

    box_bytes.py PROGRAM [TERM] [REPEAT]
"""
import os, sys, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "terminal"))
from ptycount import args, drain, finish, spawn

def main():
    prog, term, repeat = args(10)
    pid, fd = spawn(prog, term)
    first = drain(fd, 1.0)
    # Arrow keys as the terminal sends them in keypad-transmit mode (smkx).
    down = b"\x1bOB" if b"\x1b[?1h" in first else b"\x1b[B"
    counts, sample = [], b""
    for i in range(repeat):
        os.write(fd, down)
        got = drain(fd)
        counts.append(len(got))
        if i == 0:
            sample = got
    print(f"TERM={term}")
    print(f"first screen: {len(first)} bytes")
    print(f"highlight moves one item (Down): min {min(counts)}, max {max(counts)}, "
          f"mean {sum(counts) / len(counts):.1f} bytes over {repeat} presses")
    print(f"sample: {sample!r}")
    os.write(fd, b"\x1b")
    time.sleep(0.1)
    drain(fd)
    os.write(fd, b"q")
    drain(fd, 0.5)
    print(f"exit status {finish(pid)}")

main()
