#!/usr/bin/env python3
"""The console's two modes with the real binary. Headless: standard output carries only the
standard output texts. On a terminal: the screen is drawn on the alternate screen, and after
SIGTERM the exit procedures still run, the terminal's modes come back as they were and the
standard output text is printed after the screen is given back."""
import os
import pty
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e  # noqa: E402

DEMO = os.path.join(e2e.BUILD, "screen_demo")
ENTER_SCREEN = b"\x1b[?1049h"
LEAVE_SCREEN = b"\x1b[?1049l"


def handler_installed(pid, signum):
    """Whether the process catches the signal."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("SigCgt:"):
                return bool(int(line.split()[1], 16) & (1 << (signum - 1)))
    return False


def child_named(parent, name):
    """The pid of parent's child process called name, from /proc."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)
                comm = fields[0].split("(", 1)[1]
                ppid = int(fields[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        if ppid == parent and comm == name:
            return int(entry)
    raise AssertionError("no %s under %d" % (name, parent))


def check_headless():
    env = dict(os.environ, VASKOR_CONSOLE="none")
    child = subprocess.Popen([DEMO], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env)
    # Once its handler is in place it waits for a key that never comes.
    e2e.wait_for(lambda: handler_installed(child.pid, signal.SIGTERM), "the SIGTERM handler")
    child.send_signal(signal.SIGTERM)
    out, err = child.communicate(timeout=e2e.DEADLINE)
    assert child.returncode == 128 + signal.SIGTERM, (child.returncode, err)
    assert out == b"Screen demo ended.\n", out


def check_terminal():
    env = dict(os.environ)
    env.pop("VASKOR_CONSOLE", None)
    # The shell prints the terminal's modes before and after the demo.
    script = 'stty -g; %s; echo "rc=$?"; stty -g' % DEMO
    pid, fd = pty.fork()
    if pid == 0:
        os.execve("/bin/sh", ["sh", "-c", script], env)
    terminal = e2e.Terminal(fd)
    terminal.until(lambda: b"Quendril screen check" in terminal.data and b"keys:" in terminal.data,
                   "showed the demo screen")
    assert ENTER_SCREEN in terminal.data, terminal.data[:200]
    demo = child_named(pid, "screen_demo")
    os.kill(demo, signal.SIGTERM)
    data = terminal.read_to_end()  # the shell has gone: the terminal is closed
    os.waitpid(pid, 0)
    os.close(fd)
    text = data.decode("utf-8", "replace")
    before = text.split("\r\n")[0].strip()
    leave = data.index(LEAVE_SCREEN)
    after = data[leave + len(LEAVE_SCREEN):].decode()
    lines = [line.strip() for line in after.split("\n") if line.strip()]
    assert lines[0] == "Screen demo ended.", lines
    assert lines[1] == "rc=%d" % (128 + signal.SIGTERM), lines
    assert lines[2] == before, (before, lines[2])  # the modes are back as they were


def main():
    check_headless()
    check_terminal()
    print("console modes: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
