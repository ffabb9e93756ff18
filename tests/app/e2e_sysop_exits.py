#!/usr/bin/env python3
"""The sysop ends calls from the local keyboard of the real door under a pseudo-terminal:
throw-out (exit code 1), hang-up and lock-out (exit code 0), with the caller's record written
back to the BBS files with the sysop's changes, in local mode and with a caller on a socket."""
import os
import shutil
import socket
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e  # noqa: E402

# Keys as xterm sends them.
ALT_Q, ALT_H, ALT_L = b"\x1bq", b"\x1bh", b"\x1bl"
SHIFT_PGUP, SHIFT_UP = b"\x1b[5;2~", b"\x1b[1;2A"
SHIFT_INSERT, SHIFT_DELETE = b"\x1b[2;2~", b"\x1b[3;2~"
F2 = b"\x1bOQ"

LOCKOUT = b"You are locked out of this door."
# The door's clock starts on a minute and runs at the host's speed.
CLOCK = {"VASKOR_CLOCK": "2026-12-23 10:00:00"}


class SysopExits(unittest.TestCase):
    def setUp(self):
        self.top = self.root = tempfile.mkdtemp(prefix="e2e_sysop_")

    def tearDown(self):
        shutil.rmtree(self.top, ignore_errors=True)

    def start(self, local, env=(), pass_fds=()):
        """The door on node 1 of a new board; returns it once its bar shows the about page,
        and the board's BBS directory."""
        self.bbs, door_dir = e2e.make_bbs(self.root, {"CommDriver": 0,
                                                      "LocalLogin": 1 if local else 0},
                                          [("LOCKOUT", LOCKOUT + b"\r\n")])
        door = e2e.TerminalDoor(door_dir, e2e.door_env(e2e.dos_path(self.bbs), **CLOCK,
                                                       **dict(env)),
                                ["-N1"], pass_fds)
        self.addCleanup(door.close)
        door.expect(b"2.67")
        return door

    def record(self):
        return e2e.read_record(os.path.join(self.bbs, "PCEDOOR.DA1"))

    def test_local_throw_out(self):
        door = self.start(local=True)
        # Hot keys only, so none is thrown away as type-ahead; Alt+Q, typed during the two
        # seconds of the kill-user sweep, waits its turn.
        for keys in (F2, SHIFT_PGUP + SHIFT_PGUP, SHIFT_INSERT, SHIFT_DELETE + ALT_Q):
            door.type(keys)
        self.assertEqual(door.wait(), 1, "Alt+Q ends with exit code 1")
        self.assertIn(b"throwing", door.output, "the sysop sees the throw-out text")
        record = self.record()
        self.assertEqual(record.get("SecurityLevel"), "60", "level 50 + 5 + 5 written back")
        self.assertEqual(record.get("VipUser"), "1", "VIP flag written back")
        self.assertEqual(record.get("KillUser"), "1", "kill flag written back")

    def test_local_hang_up(self):
        started = time.monotonic()
        door = self.start(local=True)
        door.type(SHIFT_UP + SHIFT_UP)
        door.type(ALT_H)
        self.assertEqual(door.wait(), 0, "Alt+H ends with exit code 0")
        passed = e2e.clock_minutes(time.monotonic() - started, rate=1, start_second=0)
        # Two minutes added to the hour allowed, less any minute that has turned meanwhile.
        self.assertIn(int(self.record().get("TimeLeft")), range(62 - passed, 63))

    def remote(self, keys, code, text, hung_up):
        """The door with a caller on a socket. The BBS keeps its own end of the caller's
        connection while the door runs, so only a hang-up, not the door's exit, ends the
        call."""
        ours, bbs_copy = socket.socketpair()
        self.addCleanup(ours.close)
        self.addCleanup(bbs_copy.close)
        caller = e2e.Caller(ours)
        door = self.start(local=False, env={"VASKOR_COM1": "socket:%d,raw" % bbs_copy.fileno()},
                          pass_fds=(bbs_copy.fileno(),))
        door.type(keys)
        self.assertEqual(door.wait(also=[caller]), code, "%r: exit code" % keys)
        caller.drain()  # what came in the moment the door ended, or the end of the line
        self.assertIn(text, caller.data, "the caller got it")
        self.assertEqual(caller.closed, hung_up,
                         "the caller's line %s" % ("hung up" if hung_up else "kept"))
        return self.record()

    def test_remote_exits(self):
        cases = [
            ("lock-out", ALT_L, 0, LOCKOUT, True),
            ("hang-up", ALT_H, 0, b"", True),
            ("throw-out", ALT_Q, 1, b"Standby as control returns to Test BBS\r\n5 4 3 2 1 Poff!",
             False),
        ]
        for name, keys, code, text, hung_up in cases:
            with self.subTest(name):
                self.root = os.path.join(self.top, name)
                record = self.remote(keys, code, text, hung_up)
                if keys == ALT_L:
                    self.assertEqual(record.get("SecurityLevel"), "0", "level 0 after lock-out")


if __name__ == "__main__":
    unittest.main()
