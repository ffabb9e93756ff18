"""Real clients on the caller's side: the Debian telnet client on a listening line, and
picocom on the door's pseudo-terminal, each in a tmux window of 80 by 25 whose screen is read
back. The caller sees the menu, picks bulletin 3, comes back and leaves with Esc."""
import os
import re
import shutil
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import LOCAL_LOGIN, Board, Tmux  # noqa: E402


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
        if self.door:
            self.door.kill()
        self.board.close()

    def start_door(self, line):
        """The door on the line; returns the line it writes on standard error once it is
        ready for the caller."""
        self.door = self.board.piped_door(VASKOR_COM1=line, VASKOR_CONSOLE="none")
        return self.door.stderr_line()

    def client(self, command):
        # The pane stays when the client ends, so its last screen can still be read.
        self.tmux = Tmux(command, prefix="quendril-e2e", remain=True)

    def call(self, closing=True):
        shown = lambda text: self.tmux.wait_for(text, None)  # noqa: E731
        shown("[3] Tonight on the board")
        shown("Your choice")
        self.tmux.keys("3")
        shown("Bulletin 3: Tonight on the board")
        shown("Press any key to resume")
        self.tmux.keys("x")
        shown("[9] Board history")
        self.tmux.keys("Escape")
        if closing:
            shown("by the Quendril team")
        self.assertEqual(self.door.wait(), 0)

    @unittest.skipUnless(shutil.which("telnet"), "needs telnet")
    def test_telnet(self):
        # Port 0: the door listens on a port of its own and says which.
        line = self.start_door("listen:127.0.0.1:0")
        self.assertIn("waiting for a caller", line)
        self.client("telnet 127.0.0.1 %d" % int(line.rsplit(" ", 1)[1]))
        self.call()

    @unittest.skipUnless(shutil.which("picocom"), "needs picocom")
    def test_picocom_on_the_pseudo_terminal(self):
        path = re.search(r"/dev/pts/\d+", self.start_door("pty")).group(0)
        self.client("picocom -q -b 38400 %s" % path)
        self.call()


if __name__ == "__main__":
    unittest.main()
