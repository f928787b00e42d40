#!/usr/bin/env python3
"""Counts the bytes a full-screen program writes to its terminal.

Runs PROGRAM on a pseudo-terminal of 80 x 25 with TERM as given, waits until
the first screen is out, then sends each measured key REPEAT times and counts
what comes back after each one (output is considered complete after QUIET
seconds of silence). Finally sends Esc and counts the restore.

    bytes.py PROGRAM [TERM] [REPEAT]
"""
import os, pty, select, struct, sys, termios, fcntl, time

QUIET = 0.3

def drain(fd, quiet=QUIET):
    total = 0
    while True:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            return total
        try:
            data = os.read(fd, 65536)
        except OSError:
            return total
        if not data:
            return total
        total += len(data)

def main():
    prog = sys.argv[1]
    term = sys.argv[2] if len(sys.argv) > 2 else "xterm-256color"
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM=term)
        env.pop("ESCDELAY", None)
        os.execve(prog, [prog], env)
    first = drain(fd, 1.0)
    print(f"TERM={term}")
    print(f"first full screen: {first} bytes")
    for key, what in ((b"h", "one 20-cell attribute run changes (highlight toggled)"),
                      (b"m", "highlight bar moves (two 20-cell runs)")):
        counts = []
        for _ in range(repeat):
            os.write(fd, key)
            counts.append(drain(fd))
        print(f"{what}: min {min(counts)}, max {max(counts)}, mean {sum(counts)/len(counts):.1f} bytes over {repeat}")
    os.write(fd, b"\x1b")
    restore = drain(fd, 0.5)
    _, status = os.waitpid(pid, 0)
    print(f"restore at exit: {restore} bytes; exit status {os.waitstatus_to_exitcode(status)}")

main()
