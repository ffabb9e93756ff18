"""A caller who sends a long run of NUL bytes before a menu choice is answered as soon as one
who sends as many ignored letters. The door runs on a clock ten times as fast as the host's:
if each NUL held the key wait for a tick or two, the run would cost the door minutes and the
caller would meet the inactivity warning and timeout instead of the bulletin."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import plain_config, remote_board, socket_pair_call  # noqa: E402
from e2e import menu_bytes  # noqa: E402

# Enough bytes that two ticks each (0.11 s of door time) pass the 180 s inactivity timeout.
RUN = 2000
PROMPT = b" Press any key to resume to "


class NulRun(unittest.TestCase):
    def test_run_then_digit_is_answered(self):
        # What, a telnet line or a raw one, and the bytes sent before the "3".
        cases = [
            ("ignored letters", True, b"x" * RUN),
            ("NULs on a raw line", False, b"\0" * RUN),
            ("NULs on a telnet line", True, b"\0" * RUN),
            ("Enter as CR NUL", True, b"\r\0" * RUN),
        ]
        for what, telnet, run in cases:
            with self.subTest(what), remote_board() as board:
                plain_config(board)
                door, caller = socket_pair_call(board, telnet=telnet,
                                                VASKOR_CLOCK="2026-12-23 10:00:00",
                                                VASKOR_CLOCK_RATE="10")
                try:
                    at = caller.expect(menu_bytes(board))
                    caller.send(run + b"3")
                    answered = caller.expect(PROMPT, since=at)
                    self.assertNotIn(b"Inactivity", caller.screen[at:answered])
                finally:
                    door.kill()
                    caller.close()


if __name__ == "__main__":
    unittest.main()
