"""Runs a full-screen program on a pseudo-terminal and reads what it writes,
for the benchmarks that count terminal bytes.

spawn() starts PROGRAM on an 80 x 25 pty with TERM as given; drain() reads
until the program has been silent for QUIET seconds (or the pty closed) and
returns the bytes. args() reads the benchmarks' common command line,
PROGRAM [TERM] [REPEAT].
"""
import fcntl, os, pty, select, struct, sys, termios

QUIET = 0.3

def args(default_repeat):
    prog = sys.argv[1]
    term = sys.argv[2] if len(sys.argv) > 2 else "xterm-256color"
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else default_repeat
    return prog, term, repeat

def spawn(prog, term, unset=()):
    """Forks PROGRAM on a new 80 x 25 pty; returns (pid, master fd)."""
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM=term)
        for name in unset:
            env.pop(name, None)
        os.execve(prog, [prog], env)
    return pid, fd

def drain(fd, quiet=QUIET):
    out = b""
    while True:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            return out
        try:
            data = os.read(fd, 65536)
        except OSError:
            return out
        if not data:
            return out
        out += data

def finish(pid):
    """Waits for the program and returns its exit status."""
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)
