"""The last text before the door hangs up reaches the caller whatever rate the door's clock runs
at: the time limit's expiry and the inactivity timeout, on a socket wired to COM1. (The hang-up
holds DTR low for a count of ticks, which a fast clock makes a few milliseconds; the line gets
its output out in host time first.) The inactivity timeout is tried at rates 30 and 60 only:
at rate 1 it takes three minutes."""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import LOCAL_LOGIN, TIME_LEFT, Board, Caller, socket_line  # noqa: E402

EXPIRED = b"Your time limit has expired, please call back tomorrow."
INACTIVE = b"Vaskor: Inactivity occured at "


class TextsBeforeHangUp(unittest.TestCase):
    def test_the_caller_reads_the_last_text(self):
        # What ends the call, the minutes left (None: as the board has them), the clock's
        # start and rate, and the text that must reach the caller last.
        cases = [
            ("time limit", 1, "2026-12-23 10:00:58", "1", EXPIRED),
            ("time limit", 1, "2026-12-23 10:00:50", "10", EXPIRED),
            ("time limit", 1, "2026-12-23 10:00:00", "60", EXPIRED),
            ("inactivity", None, "2026-12-23 10:00:00", "30", INACTIVE),
            ("inactivity", None, "2026-12-23 10:00:00", "60", INACTIVE),
        ]
        for what, minutes, start, rate, text in cases:
            with self.subTest(what=what, rate=rate), Board() as board:
                board.set_door_field(LOCAL_LOGIN, b"\x00")
                if minutes is not None:
                    board.set_door_field(TIME_LEFT, struct.pack("<h", minutes))
                wiring, door_end, caller_end = socket_line()
                caller = Caller(caller_end)
                door = board.piped_door(pass_fds=[door_end.fileno()], VASKOR_CONSOLE="none",
                                        VASKOR_COM1=wiring, VASKOR_CLOCK=start,
                                        VASKOR_CLOCK_RATE=rate)
                door_end.close()
                try:
                    caller.expect(text)
                    self.assertEqual(door.wait(), 0)
                    caller.read_to_end()  # the door hung up: the line ends
                    self.assertIn(text, caller.data)
                    if text == INACTIVE:  # the whole line: the time and date after it too
                        self.assertRegex(caller.data, rb"occured at [0-9:]+ on [^\r\n]+\.$")
                    else:
                        self.assertTrue(caller.data.endswith(text), caller.data[-80:])
                finally:
                    door.kill()
                    caller.close()


if __name__ == "__main__":
    unittest.main()
