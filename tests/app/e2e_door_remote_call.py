"""The door in remote mode, its caller on the far end of a socket wired to COM1: the caller
picks a bulletin and leaves; a run-time error trapped mid-call is reported to the caller and
the door still returns 0 with the record written back; a port that cannot be opened ends the
door with "Failed to open port..." and the low byte of the status word."""
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import (COM_PORT, LOCAL_LOGIN, TIME_LEFT, Board, Caller, clock_minutes,  # noqa: E402
                 socket_line, time_left)

# The menu's last step: the cursor at column 69 of row 18, in colour 5, for the choice.
MENU_END = b"\x1b[18;69H\x1b[0;35m"
CLOCK = {"VASKOR_CLOCK": "2026-12-23 10:00:59", "VASKOR_CLOCK_RATE": "60"}


class Call(Caller):
    """The caller's end of the line, the door headless on the other end."""

    def __init__(self, board):
        wiring, door_end, caller_end = socket_line(term="ansi-bbs")  # the kit's bytes exactly
        super().__init__(caller_end)
        self.started = time.monotonic()
        self.door = board.piped_door(pass_fds=[door_end.fileno()], VASKOR_CONSOLE="none",
                                     VASKOR_COM1=wiring, **CLOCK)
        self.proc = self.door.proc
        door_end.close()

    def finish(self):
        """The door's exit code, once it has ended and all it sent has been read."""
        code = self.door.wait()
        self.read_to_end()
        self.close()
        self.took = time.monotonic() - self.started
        return code


class RemoteCall(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.board.set_door_field(LOCAL_LOGIN, b"\x00")
        self.record = self.board.read("PCEDOOR.DA0")

    def tearDown(self):
        self.board.close()

    def test_caller_reads_a_bulletin_and_leaves(self):
        caller = Call(self.board)
        try:
            at = caller.expect(b"Your choice > ")
            at = caller.expect(MENU_END, since=at)
            # Letters, Enter and cursor keys are ignored without a byte of output.
            caller.send(b"xq\r\x1b[A\x1b[D2")
            caller.expect(b"Bulletin 2: House rules", since=at)
            self.assertTrue(caller.data[at:].startswith(b"\x1b[2J"), caller.data[at:at + 40])
            at = caller.expect(b" Press any key to resume to ", since=at)
            caller.send(b"\x1b[A")  # a cursor key is a key too
            at = caller.expect(b"Your choice > ", since=at)
            time.sleep(1.1)  # a minute of the door's clock turns: the minutes left go down
            caller.send(b"\x1b")
            at = caller.expect(b"\r\n" * 6 + b"       ", since=at)
            at = caller.expect(b"Quendril ", since=at)
            at = caller.expect(b"v1.o ", since=at)
            at = caller.expect(b"by the Quendril team\r\n\r\n", since=at)
            self.assertEqual(caller.finish(), 0)
        finally:
            caller.door.kill()
        self.assertIn(time_left(self.board.read("PCEDOOR.DA0")),
                      range(60 - clock_minutes(caller.took), 60))

    def test_trapped_run_error_is_reported_to_the_caller(self):
        caller = Call(self.board)
        try:
            at = caller.expect(b"Your choice > ")
            time.sleep(1.1)  # a minute of the door's clock turns: the minutes left go down
            caller.proc.send_signal(signal.SIGFPE)
            at = caller.expect(b"  * Vaskor has trapped a runtime error.\r\n", since=at)
            at = caller.expect(b"  let an error in a door ruine your bbs.\r\n", since=at)
            at = caller.expect(b"  " + b"\xc4" * 7 + b"[ ERROR INFORMATION ]" + b"\xc4" * 37,
                               since=at)
            caller.expect(b"  FATAL ERROR: Division by zero at ", since=at)
            self.assertEqual(caller.finish(), 0)
            self.assertNotIn(b"Runtime error", caller.door.stdout)
        finally:
            caller.door.kill()
        after = self.board.read("PCEDOOR.DA0")
        self.assertIn(time_left(after), range(60 - clock_minutes(caller.took), 60))

    def test_caller_hangs_up(self):
        caller = Call(self.board)
        try:
            caller.expect(MENU_END)
            caller.close()  # the line drops: no carrier
            self.assertEqual(caller.door.wait(), 99)
            self.assertEqual(caller.door.stdout, b"No carrier..., Exiting with error level 99.\n")
        finally:
            caller.door.kill()

    def test_short_configuration(self):
        # Six lines: no menu lines, and the bulletins come from line 5's directory.
        self.board.write("QUENDRIL.CFG", b"one\r\ntwo\r\nthree\r\nfour\r\nALT\\\r\nsix\r\n")
        os.mkdir(self.board.path("ALT"))
        self.board.write("ALT/BULL3.ANS", b"alternate three\r\n")
        caller = Call(self.board)
        try:
            at = caller.expect(b"Your choice > ")
            rows = b"".join(b"\x1b[%d;30H\x1b[0;36m" % row for row in range(9, 19))
            at = caller.expect(rows + MENU_END, since=at)
            caller.send(b"3")
            at = caller.expect(b"\x1b[2Jalternate three\r\n", since=at)
            caller.send(b" ")
            caller.expect(MENU_END, since=at)
            caller.send(b"\x1b")
            self.assertEqual(caller.finish(), 0)
        finally:
            caller.door.kill()

    def test_unreadable_bulletin_is_a_reported_io_error(self):
        # A bulletin that opens but cannot be read: the process's own memory file.
        os.remove(self.board.path("BULLS/BULL5.ANS"))
        os.symlink("/proc/self/mem", self.board.path("BULLS/BULL5.ANS"))
        caller = Call(self.board)
        try:
            at = caller.expect(b"Your choice > ")
            caller.send(b"5")
            at = caller.expect(b"  * Vaskor has trapped a runtime error.\r\n", since=at)
            caller.expect(b"  I/O ERROR: Disk read error, read past eof on Typed File at ",
                          since=at)
            self.assertEqual(caller.finish(), 0)
        finally:
            caller.door.kill()

    def test_port_that_cannot_be_opened(self):
        self.board.set_door_field(COM_PORT, b"\x02")  # nothing is wired to COM2
        self.record = self.board.read("PCEDOOR.DA0")
        code, out = self.board.run_piped([], **CLOCK)
        self.assertNotEqual(code, 0)
        self.assertEqual(out, b"\nFailed to open port...\nError code: %d\n" % code)
        after = self.board.read("PCEDOOR.DA0")
        self.assertEqual(len(after), len(self.record))
        self.assertEqual(after[:TIME_LEFT], self.record[:TIME_LEFT])
        self.assertEqual(after[TIME_LEFT + 2:], self.record[TIME_LEFT + 2:])


if __name__ == "__main__":
    unittest.main()
