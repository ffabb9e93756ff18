"""Real clients on the caller's side: the Debian telnet client on a listening line, and
picocom on the door's pseudo-terminal, each in a tmux window of 80 by 25 whose screen is read
back. The caller sees the menu, picks bulletin 3, comes back and leaves with Esc."""
import os
import re
import shutil
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_harness import DOOR, Board  # noqa: E402

LOCAL_LOGIN = 1383


class Tmux:
    """A private tmux server with one window running the client."""

    def __init__(self, command):
        self.name = "quendril-e2e-%d" % os.getpid()
        # The pane stays when the client ends, so its last screen can still be read.
        self.run("-f", "/dev/null", "start-server", ";", "set-option", "-g", "remain-on-exit", "on",
                 ";", "new-session", "-d", "-x", "80", "-y", "25", command)

    def run(self, *args):
        return subprocess.run(["tmux", "-L", self.name] + list(args), check=True,
                              capture_output=True).stdout.decode("utf-8", "replace")

    def screen(self):
        return self.run("capture-pane", "-p")

    def keys(self, *keys):
        self.run("send-keys", *keys)

    def wait_for(self, text, timeout=10.0):
        deadline = time.monotonic() + timeout
        while text not in self.screen():
            if time.monotonic() > deadline:
                raise AssertionError("never shown: %r\n--- screen:\n%s" % (text, self.screen()))
            time.sleep(0.05)

    def close(self):
        subprocess.run(["tmux", "-L", self.name, "kill-server"], capture_output=True)


@unittest.skipUnless(shutil.which("tmux"), "needs tmux")
class RealClients(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.board.set_door_field(LOCAL_LOGIN, b"\x00")
        self.door = None
        self.tmux = None

    def tearDown(self):
        if self.tmux:
            self.tmux.close()
        if self.door and self.door.poll() is None:
            self.door.kill()
            self.door.wait()
        self.board.close()

    def start_door(self, line):
        self.door = subprocess.Popen([DOOR], cwd=self.board.dir,
                                     env=self.board.env(VASKOR_COM1=line, VASKOR_CONSOLE="none"),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)

    def call(self, closing=True):
        self.tmux.wait_for("[3] Tonight on the board")
        self.tmux.wait_for("Your choice")
        self.tmux.keys("3")
        self.tmux.wait_for("Bulletin 3: Tonight on the board")
        self.tmux.wait_for("Press any key to resume")
        self.tmux.keys("x")
        self.tmux.wait_for("[9] Board history")
        self.tmux.keys("Escape")
        if closing:
            self.tmux.wait_for("by the Quendril team")
        self.assertEqual(self.door.wait(timeout=10), 0)

    @unittest.skipUnless(shutil.which("telnet"), "needs telnet")
    def test_telnet(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        self.start_door("listen:127.0.0.1:%d" % port)
        self.assertIn(b"waiting for a caller", self.door.stderr.readline())
        self.door.stderr.close()
        self.tmux = Tmux("telnet 127.0.0.1 %d" % port)
        self.call()

    @unittest.skipUnless(shutil.which("picocom"), "needs picocom")
    def test_picocom_on_the_pseudo_terminal(self):
        self.start_door("pty")
        path = re.search(rb"/dev/pts/\d+", self.door.stderr.readline()).group(0).decode()
        self.door.stderr.close()
        self.tmux = Tmux("picocom -q -b 38400 %s" % path)
        # FIXME: the last lines can be lost when the door closes the pseudo-terminal before
        # the terminal program has read them; the telnet call checks them.
        self.call(closing=False)


if __name__ == "__main__":
    unittest.main()
