#!/usr/bin/env python3
"""Measures the door's processor use while it waits for a key: runs build/quendril in local
mode on a copy of the demo board in a pseudo-terminal, waits for the menu, then reads the
process's CPU time over 10 seconds (or the seconds given) and prints it as a percentage of
one core. Build first (scripts/demo.sh or cmake --build build)."""
import fcntl
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
door = os.path.join(os.environ.get("QUENDRIL_BUILD", os.path.join(root, "build")), "quendril")
seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0

board = tempfile.mkdtemp(prefix="quendril-idle-")
shutil.copytree(os.path.join(root, "demo"), board, dirs_exist_ok=True)
env = {k: v for k, v in os.environ.items() if not k.startswith("VASKOR_")}
env.update(PCEXPRESS=board, TERM="xterm")
master, slave = os.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
proc = subprocess.Popen([door], cwd=board, env=env, stdin=slave, stdout=slave, stderr=slave,
                        start_new_session=True)
os.close(slave)


def drain(until):
    seen = b""
    while time.monotonic() < until:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                seen += os.read(master, 65536)
            except OSError:
                break
    return seen


def cpu_ticks():
    with open("/proc/%d/stat" % proc.pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


try:
    deadline = time.monotonic() + 10
    shown = b""
    while b"choice" not in shown and time.monotonic() < deadline:
        shown += drain(time.monotonic() + 0.2)
    if b"choice" not in shown:
        sys.exit("the menu never came up")
    hz = os.sysconf("SC_CLK_TCK")
    before, start = cpu_ticks(), time.monotonic()
    drain(start + seconds)
    used = (cpu_ticks() - before) / hz
    elapsed = time.monotonic() - start
    print("quendril waiting for a key: %.2f s of CPU in %.1f s = %.2f%% of one core"
          % (used, elapsed, 100.0 * used / elapsed))
finally:
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    os.close(master)
    shutil.rmtree(board, ignore_errors=True)
