#!/usr/bin/env python3
"""The console's two modes with the real binary. Headless: standard output carries only the
standard output texts. On a terminal: the screen is drawn on the alternate screen, and after
SIGTERM the exit procedures still run, the terminal's modes come back as they were, the last
screen stays readable on the main screen and the standard output text is printed after it;
after a fatal signal the last screen stays all the same."""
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


def check_terminal(signum, ending):
    """The demo ended by signum: after the terminal is given back, the demo's last screen
    (down to its "keys:" row) and then the lines in ending."""
    env = dict(os.environ)
    env.pop("VASKOR_CONSOLE", None)
    # The shell prints the terminal's modes before and after the demo.
    script = 'ulimit -c 0; stty -g; %s; echo "rc=$?"; stty -g' % DEMO
    pid, fd = pty.fork()
    if pid == 0:
        os.execve("/bin/sh", ["sh", "-c", script], env)
    terminal = e2e.Terminal(fd)
    terminal.until(lambda: b"Quendril screen check" in terminal.data and b"keys:" in terminal.data,
                   "showed the demo screen")
    assert ENTER_SCREEN in terminal.data, terminal.data[:200]
    demo = child_named(pid, "screen_demo")
    os.kill(demo, signum)
    data = terminal.read_to_end()  # the shell has gone: the terminal is closed
    os.waitpid(pid, 0)
    os.close(fd)
    text = data.decode("utf-8", "replace")
    before = text.split("\r\n")[0].strip()
    leave = data.index(LEAVE_SCREEN)
    after = data[leave + len(LEAVE_SCREEN):].decode()
    # Without the shell's own word on a fatal signal ("Aborted").
    lines = [line.strip() for line in after.split("\n")
             if line.strip() and not line.startswith("Aborted")]
    # The last screen stays on the main screen as plain text, the demo's first row first.
    assert lines[:3] == ["Quendril screen check", "\u2554\u2550\u2550\u2557 \u2591\u2592\u2593\u2588 "
                         "\u263a\u2665 caf\u00e9", "BLINK"], lines
    keys = lines.index("keys:")
    assert lines[keys + 1:] == ending + ["rc=%d" % (128 + signum), before], (ending, lines)
    assert "\x1b" not in after, after  # plain text: no colours, no cursor moves


def main():
    check_headless()
    # Through the exit procedures: the standard output text is on the last screen, at its
    # cursor, and follows it.
    check_terminal(signal.SIGTERM, ["Screen demo ended."] * 2)
    # A fatal signal ends it at once, without the exit procedures: still the last screen.
    check_terminal(signal.SIGABRT, [])
    print("console modes: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
