"""The call clock on an accelerated door clock: a sysop who walks away meets the inactivity
warning and timeout, and a caller at the end of the allowance meets the two-minute warning
and the expiry. Both end the door with exit code 0 and the record written back. (What the
door writes in the moment it ends is not drawn on the terminal any more; the unit tests of
the key wait check those texts.)"""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import Board, TIME_LEFT, time_left  # noqa: E402

MENU = b"choice"


class CallClock(unittest.TestCase):
    def setUp(self):
        self.board = Board()

    def tearDown(self):
        self.board.close()

    def test_inactivity(self):
        door = self.board.terminal_door(VASKOR_CLOCK="2026-12-23 10:00:00",
                            VASKOR_CLOCK_RATE="100")
        try:
            at = door.expect(MENU)
            door.expect_words(b"Warning: timeout 60 sec.", since=at)
            self.assertEqual(door.wait(), 0)
        finally:
            door.close()

    def test_time_limit(self):
        self.board.set_door_field(TIME_LEFT, struct.pack("<h", 3))
        door = self.board.terminal_door(VASKOR_CLOCK="2026-12-23 10:00:30",
                            VASKOR_CLOCK_RATE="60")
        try:
            at = door.expect(MENU)
            door.expect_words(b"Warning: minutes remaining for this call.", since=at)
            self.assertEqual(door.wait(), 0)
        finally:
            door.close()
        self.assertEqual(time_left(self.board.read("PCEDOOR.DA0")), 0)


if __name__ == "__main__":
    unittest.main()
