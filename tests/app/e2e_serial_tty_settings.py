"""A real serial line keeps what the BBS set: a socat pseudo-terminal pair stands in for the
serial device and the caller's end of the cable. The BBS (the test) holds the device open with
its own settings; during the call the device runs raw at the BBS's rate, without the device's
own flow control and hang-up on close, and once the door has ended (normally, or by a signal)
its whole terminal state is as the BBS left it. A rate no divisor gives (230400) stays."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e as s  # noqa: E402

IFLAG, OFLAG, CFLAG, LFLAG, ISPEED, OSPEED, CC = range(7)


class SocatCable:
    """Two pseudo-terminals joined by socat: device (the door's tty:) and caller."""

    def __init__(self):
        if shutil.which("socat") is None:
            raise AssertionError("socat is not installed (the test setup installs it)")
        self.dir = tempfile.mkdtemp(prefix="quendril-tty-")
        self.device = os.path.join(self.dir, "device")
        caller = os.path.join(self.dir, "caller")
        self.socat = subprocess.Popen(
            ["socat", "pty,rawer,link=" + self.device, "pty,rawer,link=" + caller],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        s.wait_for(lambda: os.path.exists(self.device) and os.path.exists(caller),
                   "socat's pseudo-terminals")
        self.caller = s.Terminal(os.open(caller, os.O_RDWR | os.O_NOCTTY), "the caller")

    def close(self):
        os.close(self.caller.fd)
        self.socat.kill()
        self.socat.wait()
        shutil.rmtree(self.dir)


def bbs_settings(fd, speed):
    """The device as a BBS might leave it: line editing and output processing on, two stop
    bits, hardware flow control and hang-up on close."""
    attrs = termios.tcgetattr(fd)
    attrs[IFLAG] |= termios.ICRNL | termios.IXON
    attrs[OFLAG] |= termios.OPOST | termios.ONLCR
    attrs[CFLAG] |= termios.CSTOPB | termios.CRTSCTS | termios.HUPCL
    attrs[CFLAG] &= ~termios.CLOCAL
    attrs[LFLAG] |= termios.ICANON | termios.ECHO | termios.ISIG
    attrs[ISPEED] = attrs[OSPEED] = speed
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return termios.tcgetattr(fd)


class TtySettings(unittest.TestCase):
    def setUp(self):
        self.board = s.remote_board()
        self.cable = SocatCable()
        # The BBS holds the line open for the whole call, as a BBS under getty does.
        self.bbs = os.open(self.cable.device, os.O_RDWR | os.O_NOCTTY)
        self.door = None

    def tearDown(self):
        if self.door is not None:
            self.door.kill()
        os.close(self.bbs)
        self.cable.close()
        self.board.close()

    def call(self, speed, end):
        before = bbs_settings(self.bbs, speed)
        caller = self.cable.caller
        caller.drain()
        start = len(caller.data)
        self.door = self.board.piped_door(VASKOR_COM1="tty:" + self.cable.device,
                                          VASKOR_CONSOLE="none")
        at = caller.expect(b"About Quendril", since=start)
        during = termios.tcgetattr(self.bbs)
        self.assertEqual(during[OSPEED], speed)
        self.assertTrue(during[CFLAG] & termios.CSTOPB)
        self.assertFalse(during[CFLAG] & (termios.CRTSCTS | termios.HUPCL))
        self.assertTrue(during[CFLAG] & termios.CLOCAL)
        self.assertFalse(during[LFLAG] & (termios.ICANON | termios.ECHO | termios.ISIG))
        self.assertFalse(during[OFLAG] & termios.OPOST)
        self.assertFalse(during[IFLAG] & (termios.ICRNL | termios.IXON))
        code = end(caller, at)
        self.assertEqual(termios.tcgetattr(self.bbs), before)
        return code

    def test_a_call_leaves_the_device_as_the_bbs_set_it(self):
        def leave(caller, at):
            caller.type(b"\x1b")
            caller.expect(b"Quendril", since=at)
            return self.door.wait()

        for speed in (termios.B19200, termios.B230400):
            with self.subTest(speed=speed):
                self.assertEqual(self.call(speed, leave), 0)

    def test_a_door_ended_by_a_signal_gives_the_device_back_too(self):
        def terminate(caller, at):
            self.door.proc.send_signal(signal.SIGTERM)
            return self.door.wait()

        self.assertEqual(self.call(termios.B9600, terminate), 128 + signal.SIGTERM)


if __name__ == "__main__":
    unittest.main()
