"""The sysop's DOS shell in a remote call: the door runs in a pseudo-terminal (the sysop's
screen and keys) with the caller on a socket. Alt+J tells the caller, a shell with the kit's
prompt comes up on the sysop's terminal, a command typed there runs, EXIT brings the door back
where it was: the caller is welcomed back, what the caller typed meanwhile is gone, the call
goes on (a bulletin, the menu, Esc) and ends with 0, and the minutes spent in the shell are
gone from the caller's time."""
import fcntl
import os
import select
import signal
import socket
import struct
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_harness import DOOR, DROPFILE, Board, time_left  # noqa: E402

MENU = b"choice"
LEFT = b"SysOp has left the building..."
BACK = b"Thnx for waiting."
PROMPT = b'Type "EXIT" to return to Vaskor Version 2.67'
BULLETIN_1 = b"Bulletin 1: Welcome aboard"
BULLETIN_3 = b"Bulletin 3: Tonight on the board"
RESUME = b"pc/x"
# A minute of the door's clock passes in each real second.
CLOCK = {"VASKOR_CLOCK": "2026-12-23 10:00:59", "VASKOR_CLOCK_RATE": "60"}


def set_door_info(board, **changes):
    name = board.path("PCEDOOR.DA0")
    text = subprocess.run([DROPFILE, "print", name, "DoorInfo"], check=True,
                          stdout=subprocess.PIPE).stdout.decode("latin-1")
    lines = []
    for line in text.splitlines():
        key = line.split(" = ", 1)[0].strip() if " = " in line else None
        if key in changes:
            line = "%s = %s" % (key, changes[key])
        lines.append(line)
    source = board.path("record.txt")
    with open(source, "w", encoding="latin-1") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([DROPFILE, "write", source, name], check=True)
    os.unlink(source)


class Stream:
    """One end the test reads: the sysop's terminal or the caller's socket."""

    def __init__(self, fd, name):
        self.fd, self.name, self.data = fd, name, b""

    def pump(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            return False
        self.data += chunk
        return bool(chunk)

    def expect(self, marker, since=0, timeout=15.0, also=()):
        deadline = time.monotonic() + timeout
        while marker not in self.data[since:]:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("%s never showed %r\n--- tail:\n%r"
                                     % (self.name, marker, self.data[-2000:]))
            self.pump(min(left, 0.05))
            for other in also:  # keep the other side drained
                other.pump(0)
        return self.data.index(marker, since) + len(marker)


class ShellCall(unittest.TestCase):
    medium = {}  # no EMS, no XMS: the door goes to a swap file in its own directory

    def setUp(self):
        self.board = Board()
        set_door_info(self.board, LocalLogin=0, ComPort=1, CommDriver=0)
        self.before = self.board.read("PCEDOOR.DA0")
        door_end, caller_end = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = self.board.env(VASKOR_COM1="socket:%d,raw" % door_end.fileno(), SHELL="/bin/sh",
                             **CLOCK, **self.medium)
        for name in ("TMP", "TEMP", "COMSPEC"):
            env.pop(name, None)
        self.door = subprocess.Popen([DOOR], cwd=self.board.dir, env=env, stdin=slave,
                                     stdout=slave, stderr=slave, start_new_session=True,
                                     pass_fds=(door_end.fileno(),))
        os.close(slave)
        door_end.close()
        self.caller_socket = caller_end
        self.sysop = Stream(self.master, "the sysop's terminal")
        self.caller = Stream(caller_end.fileno(), "the caller")

    def tearDown(self):
        if self.door.poll() is None:
            os.killpg(self.door.pid, signal.SIGKILL)
            self.door.wait()
        os.close(self.master)
        self.caller_socket.close()
        self.board.close()

    def wait_door(self, timeout=20.0):
        deadline = time.monotonic() + timeout
        while self.door.poll() is None:
            self.assertLess(time.monotonic(), deadline, "the door did not end")
            self.sysop.pump(0.05)
            self.caller.pump(0)
        return self.door.returncode

    def board_files(self):
        demo = os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "demo")
        return sorted(set(os.listdir(self.board.dir)) - set(os.listdir(demo)))

    def check_swapped_out(self):
        swap_files = self.board_files()
        self.assertEqual(len(swap_files), 1, swap_files)
        size = os.path.getsize(self.board.path(swap_files[0]))
        self.assertGreater(size, 200 * 1024)  # the door's program block, heap and all

    def test_alt_j_shell_and_back(self):
        sysop, caller = self.sysop, self.caller
        at = caller.expect(MENU, also=[sysop])
        sysop.expect(MENU)
        os.write(self.master, b"\x1bj")  # Alt+J
        caller_at = caller.expect(LEFT, since=at, also=[sysop])
        shell_at = sysop.expect(PROMPT)
        self.caller_socket.sendall(b"3")  # typed while the sysop is away: lost
        self.check_swapped_out()
        os.write(self.master, b"echo shell-$((6*7)) in $PWD; sleep 2\r")
        shell_at = sysop.expect(b"shell-42 in " + self.board.dir.encode(), since=shell_at)
        shell_at = sysop.expect(PROMPT, since=shell_at, timeout=20)
        self.caller_socket.sendall(b"3" * 40)
        os.write(self.master, b"EXIT\r")
        caller_at = caller.expect(BACK, since=caller_at, also=[sysop])
        # The call goes on as if nothing had come from the caller meanwhile.
        time.sleep(0.5)
        caller.pump(0.2)
        self.assertNotIn(BULLETIN_3, caller.data[caller_at:])
        self.caller_socket.sendall(b"1")
        caller_at = caller.expect(BULLETIN_1, since=caller_at, also=[sysop])
        caller_at = caller.expect(RESUME, since=caller_at, also=[sysop])
        self.caller_socket.sendall(b"x")
        caller_at = caller.expect(MENU, since=caller_at, also=[sysop])
        self.caller_socket.sendall(b"\x1b")
        self.assertEqual(self.wait_door(), 0)
        self.assertNotIn(BULLETIN_3, caller.data)
        # Two minutes in the shell, on top of the call's own.
        after = self.board.read("PCEDOOR.DA0")
        self.assertLessEqual(time_left(after), time_left(self.before) - 2)
        self.assertGreaterEqual(time_left(after), time_left(self.before) - 5)
        # The swap file went to the door's directory and is gone again.
        self.assertEqual(self.board_files(), [])
        self.assertNotIn("records", os.listdir(self.board.dir))


class ShellCallSwappedToXms(ShellCall):
    medium = {"VASKOR_XMS": "4096"}

    def check_swapped_out(self):
        self.assertEqual(self.board_files(), [])


class ShellCallSwappedToEms(ShellCallSwappedToXms):
    medium = {"VASKOR_EMS": "4096", "VASKOR_XMS": "4096"}


if __name__ == "__main__":
    unittest.main()
