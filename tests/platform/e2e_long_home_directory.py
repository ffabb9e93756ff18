"""A BBS home directory too long for DOS names: the door still runs the call as a local one
(it cannot find the caller's record), but says why on standard error before it takes the
terminal, with a drive mapping that makes the names short; the mapping it suggests, used as
given, turns the same call into the remote one the record asks for. A directory whose names
just fit is left alone."""
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import Board, Caller, TerminalDoor, door_env, socket_line  # noqa: E402

DOS_NAME_MAX = 79
LONGEST_BBS_FILE = len("PCEDOOR.DA0")
ALTERNATE_SCREEN = b"\x1b[?1049h"
WARNING = re.compile(rb"PCEXPRESS is (\d+) characters long.*?"
                     rb"(VASKOR_DRIVE_([A-Z])=(\S+)) PCEXPRESS='([A-Z]):\\'")


class LongHomeDirectory(unittest.TestCase):
    def setUp(self):
        # Under /tmp, so that the lengths asked for can be made whatever TMPDIR is.
        self.base = tempfile.mkdtemp(prefix="qh", dir="/tmp")
        self.board = Board()
        self.board.set_door_info(LocalLogin=0, ComPort=1)

    def tearDown(self):
        self.board.close()
        shutil.rmtree(self.base, ignore_errors=True)

    def home(self, length):
        """A copy of the board in a host directory whose DOS name, with the closing
        backslash, is length characters long."""
        path = os.path.join(self.base, "h" * (length - 1 - len(self.base) - 1))
        shutil.copytree(self.board.dir, path)
        self.assertEqual(len(path) + 1, length)
        return path

    def call(self, home, **env):
        """The door started from home on the sysop's terminal, COM1 wired to a caller."""
        wiring, door_end, caller_end = socket_line()
        pcexpress = env.pop("PCEXPRESS", home + "\\")
        door = TerminalDoor(home, door_env(pcexpress, VASKOR_COM1=wiring, **env),
                            pass_fds=[door_end.fileno()])
        door_end.close()
        self.addCleanup(door.close)
        caller = Caller(caller_end)
        self.addCleanup(caller.close)
        return door, caller

    def before_the_screen(self, door):
        """What the door wrote to the terminal before it took it."""
        door.expect(ALTERNATE_SCREEN)
        return door.output.split(ALTERNATE_SCREEN, 1)[0]

    def remote_call(self, door, caller):
        caller.expect(b"Welcome aboard", also=[door.screen])
        caller.send(b"\x1b")
        self.assertEqual(door.wait(also=[caller]), 0)

    def test_names_that_just_fit_are_found(self):
        door, caller = self.call(self.home(DOS_NAME_MAX - LONGEST_BBS_FILE))
        self.assertEqual(self.before_the_screen(door), b"")
        self.remote_call(door, caller)

    def test_a_long_directory_is_said_and_the_mapping_it_gives_works(self):
        for length in (DOS_NAME_MAX - LONGEST_BBS_FILE + 1, DOS_NAME_MAX + 1):
            with self.subTest(length=length):
                home = self.home(length)
                door, caller = self.call(home)
                said = WARNING.search(self.before_the_screen(door).replace(b"\r\n", b" "))
                self.assertIsNotNone(said, door.output[:600])
                self.assertEqual(int(said.group(1)), length)
                self.assertEqual(said.group(4).decode(), home)
                # A local call: the sysop's screen shows the menu, the caller gets nothing.
                door.expect_words(b"Welcome aboard")
                door.type(b"\x1b")
                self.assertEqual(door.wait(also=[caller]), 0)
                self.assertEqual(caller.read_to_end(), b"")

                drive = said.group(3).decode()
                self.assertEqual(said.group(5).decode(), drive)
                door, caller = self.call(home, PCEXPRESS=drive + ":\\",
                                         **{"VASKOR_DRIVE_" + drive: home})
                self.assertEqual(self.before_the_screen(door), b"")
                self.remote_call(door, caller)


if __name__ == "__main__":
    unittest.main()
