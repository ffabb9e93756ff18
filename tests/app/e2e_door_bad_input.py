"""A board in poor shape: BBS files that are empty, short or locked by another program, a
configuration file that is too long or has overlong lines, missing screen files and a
bulletin directory that does not exist. The door runs on in local mode, never crashes, and
never changes a BBS file it could not read."""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import Board  # noqa: E402

MENU_LINE = b"history"  # menu line 15 of the demo's configuration, "Board history"
RESUME = b"pc/x"  # "Press any key to resume to pc/x!"

# Another program holds the whole file locked, as a BBS busy with it would.
LOCKER = r"""
import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhxxxxqqixxxx", fcntl.F_WRLCK, 0, 0, 0, 0))
print("locked", flush=True)
sys.stdin.read()
"""


class BadInput(unittest.TestCase):
    def setUp(self):
        self.board = Board()

    def tearDown(self):
        self.board.close()

    def visit(self, menu_marker=MENU_LINE, bulletin=b"3"):
        """Menu, one bulletin, back, Esc: the door's exit code."""
        door = self.board.terminal_door()
        try:
            at = door.expect(menu_marker)
            door.type(bulletin)
            at = door.expect(RESUME, since=at)
            door.type(b" ")
            at = door.expect(menu_marker, since=at)
            door.type(b"\x1b")
            return door.wait()
        finally:
            door.close()

    def test_empty_and_short_bbs_files(self):
        for size in (0, 1, 1000):
            with self.subTest(size=size):
                self.board.write("PCEDOOR.DA0", b"\x01" * size)
                self.board.write("EXPRESS.CF0", b"\x02" * size)
                self.assertEqual(self.visit(), 0)
                self.assertEqual(self.board.read("PCEDOOR.DA0"), b"\x01" * size)
                self.assertEqual(self.board.read("EXPRESS.CF0"), b"\x02" * size)

    def test_missing_bbs_files(self):
        os.remove(self.board.path("PCEDOOR.DA0"))
        os.remove(self.board.path("EXPRESS.CF0"))
        self.assertEqual(self.visit(), 0)
        self.assertFalse(os.path.exists(self.board.path("PCEDOOR.DA0")))
        self.assertFalse(os.path.exists(self.board.path("EXPRESS.CF0")))

    def test_door_information_locked_by_another_program(self):
        # The record asks for a remote call on COM1: unread, the door stays local.
        record = bytearray(self.board.read("PCEDOOR.DA0"))
        record[1383] = 0
        self.board.write("PCEDOOR.DA0", bytes(record))
        locker = subprocess.Popen([sys.executable, "-c", LOCKER, self.board.path("PCEDOOR.DA0")],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            self.assertEqual(locker.stdout.readline(), b"locked\n")
            self.assertEqual(self.visit(), 0)
        finally:
            locker.stdin.close()
            locker.wait()
        self.assertEqual(self.board.read("PCEDOOR.DA0"), bytes(record))

    def test_long_configuration_file(self):
        lines = [b"line %d" % n for n in range(1, 61)]
        lines[4] = b"BULLS\\"
        lines[14] = b"history " + b"x" * 300  # cut at 255, the rest skipped
        lines[15] = b"Sixteenth"
        self.board.write("QUENDRIL.CFG", b"\r\n".join(lines) + b"\r\n")
        door = self.board.terminal_door()
        try:
            at = door.expect(b"Sixteenth")
            door.type(b"\x1b")
            self.assertEqual(door.wait(), 0)
        finally:
            door.close()

    def test_missing_screens_and_bulletin_directory(self):
        for name in ("DEMO.ANS", "DEMO.ASC", "QUENDRIL.ANS"):
            os.remove(self.board.path(name))
        shutil.rmtree(self.board.path("BULLS"))
        self.assertEqual(self.visit(), 0)


if __name__ == "__main__":
    unittest.main()
