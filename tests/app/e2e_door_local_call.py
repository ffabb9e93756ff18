"""A whole local call as the sysop makes it at the keyboard: the intro, the menu, bulletin
10 through "0", back to the menu, Esc and the closing lines; the caller's record comes back
with only its minutes left changed, and untouched with "-T"."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import Board, TIME_LEFT, clock_minutes, differing_offsets, time_left  # noqa: E402

# Words of the screens as the terminal draws them.
MENU = b"choice"  # the menu screen's prompt
BULLETIN_10 = b"QUENDRIL.CFG."
RESUME = b"pc/x"  # "Press any key to resume to pc/x!"

# A minute of the door's clock passes in each real second, from one second before the
# minute turns; the inactivity warning comes after two minutes without a key.
CLOCK = {"VASKOR_CLOCK": "2026-12-23 10:00:59", "VASKOR_CLOCK_RATE": "60"}


class LocalCall(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.record = self.board.read("PCEDOOR.DA0")
        self.config = self.board.read("EXPRESS.CF0")

    def tearDown(self):
        self.board.close()

    def call(self, args=()):
        """The call; returns how long it took in real seconds."""
        started = time.monotonic()
        door = self.board.terminal_door(args, **CLOCK)
        try:
            at = door.expect(MENU)
            menu_seen = time.monotonic()
            door.type(b"7")  # a menu line with a macro: the sysop's name from the BBS
            at = door.expect(RESUME, since=at)
            door.type(b" ")
            at = door.expect(MENU, since=at)
            door.type(b"0")
            at = door.expect(BULLETIN_10, since=at)
            at = door.expect(RESUME, since=at)
            door.type(b"q")
            at = door.expect(MENU, since=at)
            # A whole minute of the door's clock has turned since the call began.
            time.sleep(max(0.0, menu_seen + 1.05 - time.monotonic()))
            door.type(b"\x1b")  # the closing lines are not drawn: the door ends at once
            self.assertEqual(door.wait(), 0)
            return time.monotonic() - started
        finally:
            door.close()

    def test_call_writes_back_the_minutes_left(self):
        took = self.call()
        after = self.board.read("PCEDOOR.DA0")
        self.assertEqual(len(after), len(self.record))
        self.assertTrue(set(differing_offsets(self.record, after)) <= {TIME_LEFT, TIME_LEFT + 1})
        # One minute at least, and no more than the door's clock can have turned.
        self.assertIn(time_left(after), range(60 - clock_minutes(took), 60))
        self.assertEqual(self.board.read("EXPRESS.CF0"), self.config)

    def test_without_time_limit_the_record_is_unchanged(self):
        self.call(["-T"])
        self.assertEqual(self.board.read("PCEDOOR.DA0"), self.record)
        self.assertEqual(self.board.read("EXPRESS.CF0"), self.config)


if __name__ == "__main__":
    unittest.main()
