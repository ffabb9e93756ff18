"""The call clock on an accelerated door clock: a sysop who walks away meets the inactivity
warning and timeout, and a caller at the end of the allowance meets the two-minute warning
and the expiry. Both end the door with exit code 0 and the record written back, and the text
the door ended with stays on the terminal's main screen, where the door's last screen is left
once the terminal is given back."""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import Board, TIME_LEFT, time_left  # noqa: E402

MENU = b"choice"
LEAVE_SCREEN = b"\x1b[?1049l"


class CallClock(unittest.TestCase):
    def test_warning_then_end(self):
        # What, the minutes the caller has left (None: as the board has them), the clock's
        # start and rate, the warning shown, the minutes written back (None: unchecked) and
        # the last text.
        cases = [
            ("inactivity", None, "2026-12-23 10:00:00", "100", b"Warning: timeout 60 sec.", None,
             b"Vaskor: Inactivity occured at "),
            ("time limit", 3, "2026-12-23 10:00:30", "60",
             b"Warning: minutes remaining for this call.", 0,
             b"Your time limit has expired, please call back tomorrow."),
        ]
        for what, minutes, start, rate, warning, written, ending in cases:
            with self.subTest(what), Board() as board:
                if minutes is not None:
                    board.set_door_field(TIME_LEFT, struct.pack("<h", minutes))
                door = board.terminal_door(VASKOR_CLOCK=start, VASKOR_CLOCK_RATE=rate)
                try:
                    at = door.expect(MENU)
                    door.expect_words(warning, since=at)
                    self.assertEqual(door.wait(), 0)
                    main_screen = door.output[door.output.rindex(LEAVE_SCREEN):]
                    self.assertIn(ending, main_screen)
                finally:
                    door.close()
                if written is not None:
                    self.assertEqual(time_left(board.read("PCEDOOR.DA0")), written)


if __name__ == "__main__":
    unittest.main()
