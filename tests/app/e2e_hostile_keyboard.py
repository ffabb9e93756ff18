"""A caller never reaches the sysop's keys. A serial BBS under getty starts its doors with the
caller's line as their terminal, and the door's COM port then names that terminal: by its path,
as /dev/tty, through a link, or as stdio. The door runs on a pseudo-terminal the test holds as
the caller's end, the door's own terminal (standard streams, controlling terminal) and its COM
port's line at once. The caller sends what the sysop's Alt+J (shell), Alt+Q (throw-out),
Alt+H (hang-up) and F2 (a bar page) are made of, each followed by a digit: every sequence is
the caller's keys, answered with that bulletin; no shell starts, the call is not ended, and
nothing of the local screen (the alternate screen, a bar page) reaches the caller's line."""
import fcntl
import os
import subprocess
import sys
import termios
import tty
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e  # noqa: E402

HOSTILE = [("Alt+J", b"\x1bj"), ("Alt+Q", b"\x1bq"), ("Alt+H", b"\x1bh"), ("F2", b"\x1bOQ")]
MENU = b"choice"
BULLETIN_3 = b"Bulletin 3: Tonight on the board"
RESUME = b"pc/x"
CLOSING = b"by the Quendril team"
# What only the sysop's side would show: the shell's greeting to the caller, the throw-out
# text, the local screen's alternate screen and bar page 2.
NEVER = [b"SysOp has left the building", b"Standby as control returns", b"\x1b[?1049h",
         b"UL(#/Mb)"]


class GettyDoor:
    """The door as getty's login starts a BBS's door: a new session whose controlling terminal
    is the serial line, standard input, output and error all on it. The test holds the
    pseudo-terminal's master, the caller's end."""

    def __init__(self, board, wiring, raw_line):
        master, slave = os.openpty()
        if raw_line:  # as a BBS leaves its line for a door that uses it as it is
            tty.setraw(slave)
        self.path = os.ttyname(slave)
        env = board.env(VASKOR_COM1=wiring.replace("<terminal>", self.path), SHELL="/bin/sh")
        env.pop("COMSPEC", None)
        self.proc = subprocess.Popen([e2e.DOOR], cwd=board.dir, env=env, stdin=slave,
                                     stdout=slave, stderr=slave, start_new_session=True,
                                     preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.caller = e2e.Terminal(master, "the caller")

    def children(self):
        with open("/proc/%d/task/%d/children" % (self.proc.pid, self.proc.pid)) as f:
            return f.read().split()

    def wait(self):
        """The exit code, once the door has ended and the caller has read all it sent."""
        self.caller.read_to_end()  # the door's end closes the last slave descriptor
        return self.proc.wait(timeout=e2e.DEADLINE)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.caller.fd)


class HostileKeyboard(unittest.TestCase):
    def test_the_callers_keys_stay_the_callers(self):
        wirings = [
            ("tty: the terminal's path", "tty:<terminal>", False),
            ("tty:/dev/tty", "tty:/dev/tty", False),
            ("tty: through /dev/stdin", "tty:/dev/stdin", False),
            ("stdio", "stdio", True),
        ]
        for name, wiring, raw_line in wirings:
            with self.subTest(name), e2e.remote_board() as board:
                door = GettyDoor(board, wiring, raw_line)
                self.addCleanup(door.close)
                caller = door.caller
                at = caller.expect(MENU)
                self.check_nothing_of_the_sysops(caller, "at the menu")
                for key_name, keys in HOSTILE:
                    caller.type(keys + b"3")
                    at = caller.expect(BULLETIN_3, since=at)
                    at = caller.expect(RESUME, since=at)
                    self.assertEqual(door.children(), [], "%s: a child of the door" % key_name)
                    caller.type(b" ")
                    at = caller.expect(MENU, since=at)
                caller.type(b"\x1b")
                self.assertEqual(door.wait(), 0, "Esc ends the call as the caller's own")
                self.assertIn(CLOSING, caller.data)
                self.check_nothing_of_the_sysops(caller, "in the whole call")

    def check_nothing_of_the_sysops(self, caller, when):
        for text in NEVER:
            self.assertFalse(text in caller.data, "%r on the caller's line %s" % (text, when))


if __name__ == "__main__":
    unittest.main()
