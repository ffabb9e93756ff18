"""The demo board served to telnet callers (scripts/serve_demo.py): every connection gets the
first free node and a door of its own on a remote call; nine callers at once fill the nodes,
a tenth is told in one line and closed; a node comes free when its caller hangs up; and the
Debian telnet client, as a caller runs it, shows the menu and goes back when Esc ends the
call."""
import os
import re
import shutil
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import BUILD, ESC, SOURCE, Caller, Terminal, Tmux  # noqa: E402

SERVER = os.path.join(SOURCE, "scripts", "serve_demo.py")
BUSY = b"All nine nodes of the Quendril demo board are busy; please call again later.\r\n"


class ServedDemo(unittest.TestCase):
    def setUp(self):
        self.server = subprocess.Popen([sys.executable, SERVER, "--build", BUILD, "--port", "0"],
                                       stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        self.addCleanup(self.stop)
        self.log = Terminal(self.server.stdout.fileno(), name="the server's log")
        self.log.expect(b"(nodes 1 to 9)")
        self.port = int(re.search(rb"port (\d+)", self.log.data).group(1))

    def stop(self):
        self.server.terminate()
        self.server.wait()
        self.server.stdout.close()

    def dial(self):
        """A caller on a new connection, and the node the server says it got."""
        sock = socket.create_connection(("127.0.0.1", self.port))
        # No terminal type to give, said at once: the door asks for one and would otherwise
        # wait a moment for the answer.
        sock.sendall(b"\xff\xfc\x18")  # IAC WONT TERMINAL-TYPE
        caller = Caller(sock, telnet=True)
        self.addCleanup(caller.close)
        return caller, sock.getsockname()[1]

    def node_of(self, local_port):
        answered = re.compile(rb"node (\d): a caller from 127.0.0.1 port %d\n" % local_port)
        self.log.until(lambda: answered.search(self.log.data), "answered port %d" % local_port)
        return int(answered.search(self.log.data).group(1))

    def test_nine_nodes_then_busy_then_a_freed_node(self):
        callers = {}
        for expected in range(1, 10):
            caller, port = self.dial()
            self.assertEqual(self.node_of(port), expected)
            caller.expect(b"Welcome aboard")
            callers[expected] = caller
        tenth, _ = self.dial()
        self.assertEqual(tenth.read_to_end(), BUSY)

        # A caller who hangs up drops carrier; the first free node is then that one.
        callers.pop(4).close()
        self.log.expect(b"node 4: the door ended with exit code 99\n")
        caller, port = self.dial()
        self.assertEqual(self.node_of(port), 4)
        caller.expect(b"Welcome aboard")
        callers[4] = caller

        for node, caller in sorted(callers.items()):
            caller.send(ESC)
            caller.expect(b"by the Quendril team")
            self.log.expect(b"node %d: the door ended with exit code 0\n" % node)

    @unittest.skipUnless(shutil.which("telnet") and shutil.which("tmux"), "needs telnet and tmux")
    def test_telnet_client(self):
        tmux = Tmux("telnet 127.0.0.1 %d" % self.port, prefix="quendril-served", remain=True)
        self.addCleanup(tmux.close)
        tmux.wait_for("Your choice", None)
        # Each key reaches the door as it is typed: the client is in character mode.
        tmux.keys("3")
        tmux.wait_for("Bulletin 3: Tonight on the board", None)
        tmux.keys("x")
        tmux.wait_for("[9] Board history", None)
        tmux.keys("Escape")
        tmux.wait_for("Connection closed by foreign host.", None)
        self.log.expect(b"node 1: the door ended with exit code 0\n")


if __name__ == "__main__":
    unittest.main()
