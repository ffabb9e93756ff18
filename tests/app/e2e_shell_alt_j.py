"""The sysop's DOS shell in a remote call: the door runs in a pseudo-terminal (the sysop's
screen and keys) with the caller on a socket. Alt+J tells the caller, a shell with the kit's
prompt comes up on the sysop's terminal, a command typed there runs, EXIT brings the door back
where it was: the caller is welcomed back, what the caller typed meanwhile is gone, the call
goes on (a bulletin, the menu, Esc) and ends with 0, and the minutes spent in the shell are
gone from the caller's time."""
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import DEMO, Board, Caller, TerminalDoor, clock_minutes, socket_line, time_left  # noqa: E402

MENU = b"choice"
LEFT = b"SysOp has left the building..."
BACK = b"Thnx for waiting."
PROMPT = b'Type "EXIT" to return to Vaskor Version 2.67'
BULLETIN_1 = b"Bulletin 1: Welcome aboard"
BULLETIN_3 = b"Bulletin 3: Tonight on the board"
RESUME = b"pc/x"
# A minute of the door's clock passes in each real second.
CLOCK = {"VASKOR_CLOCK": "2026-12-23 10:00:59", "VASKOR_CLOCK_RATE": "60"}


class ShellCall(unittest.TestCase):
    medium = {}  # no EMS, no XMS: the door goes to a swap file in its own directory
    log_stderr = False  # the door's standard error goes to a file, as a BBS may log it

    def setUp(self):
        self.board = Board()
        self.board.set_door_info(LocalLogin=0, ComPort=1, CommDriver=0)
        self.before = self.board.read("PCEDOOR.DA0")
        wiring, door_end, caller_end = socket_line()
        env = self.board.env(VASKOR_COM1=wiring, SHELL="/bin/sh", **CLOCK, **self.medium)
        for name in ("TMP", "TEMP", "COMSPEC"):
            env.pop(name, None)
        self.started = time.monotonic()
        self.log = tempfile.TemporaryFile() if self.log_stderr else None
        self.door = TerminalDoor(self.board.dir, env, pass_fds=(door_end.fileno(),),
                                 stderr=self.log)
        door_end.close()
        self.sysop = self.door.screen
        self.caller = Caller(caller_end)

    def tearDown(self):
        self.door.close()
        self.caller.close()
        self.board.close()
        if self.log is not None:
            self.log.close()

    def board_files(self):
        return sorted(set(os.listdir(self.board.dir)) - set(os.listdir(DEMO)))

    def check_swapped_out(self):
        swap_files = self.board_files()
        self.assertEqual(len(swap_files), 1, swap_files)
        size = os.path.getsize(self.board.path(swap_files[0]))
        self.assertGreater(size, 200 * 1024)  # the door's program block, heap and all

    def test_alt_j_shell_and_back(self):
        sysop, caller = self.sysop, self.caller
        at = caller.expect(MENU, also=[sysop])
        sysop.expect(MENU)
        sysop.type(b"\x1bj")  # Alt+J
        caller_at = caller.expect(LEFT, since=at, also=[sysop])
        shell_at = sysop.expect(PROMPT)
        caller.send(b"3")  # typed while the sysop is away: lost
        self.check_swapped_out()
        sysop.type(b"echo shell-$((6*7)) in $PWD; sleep 1\r")
        shell_at = sysop.expect(b"shell-42 in " + self.board.dir.encode(), since=shell_at)
        shell_at = sysop.expect(PROMPT, since=shell_at, timeout=20)
        caller.send(b"3" * 40)
        sysop.type(b"EXIT\r")
        caller_at = caller.expect(BACK, since=caller_at, also=[sysop])
        # The call goes on as if nothing had come from the caller meanwhile: the next key
        # shows bulletin 1, and bulletin 3 never comes (checked once the door has ended).
        caller.send(b"1")
        caller_at = caller.expect(BULLETIN_1, since=caller_at, also=[sysop])
        caller_at = caller.expect(RESUME, since=caller_at, also=[sysop])
        caller.send(b"x")
        caller_at = caller.expect(MENU, since=caller_at, also=[sysop])
        caller.send(b"\x1b")
        self.assertEqual(self.door.wait(also=[caller]), 0)
        took = time.monotonic() - self.started
        self.assertNotIn(BULLETIN_3, caller.data)
        # A minute in the shell at least (the door's clock turns one a second, from a second
        # before the minute), and no more than it can have turned in the whole call.
        after = self.board.read("PCEDOOR.DA0")
        self.assertLessEqual(time_left(after), time_left(self.before) - 1)
        self.assertGreaterEqual(time_left(after), time_left(self.before) - clock_minutes(took))
        # The swap file went to the door's directory and is gone again.
        self.assertEqual(self.board_files(), [])
        self.assertNotIn("records", os.listdir(self.board.dir))
        if self.log is not None:
            self.log.seek(0)
            logged = self.log.read()
            self.assertNotIn(PROMPT, logged)
            self.assertNotIn(b"shell-42", logged)


class ShellCallWithStderrLogged(ShellCall):
    """The BBS sends the door's standard error to a log: the shell (its prompt, a command's
    output) is on the sysop's terminal all the same, and none of it in the log."""
    log_stderr = True


class ShellCallSwappedToXms(ShellCall):
    medium = {"VASKOR_XMS": "4096"}

    def check_swapped_out(self):
        self.assertEqual(self.board_files(), [])


class ShellCallSwappedToEms(ShellCallSwappedToXms):
    medium = {"VASKOR_EMS": "4096", "VASKOR_XMS": "4096"}


if __name__ == "__main__":
    unittest.main()
