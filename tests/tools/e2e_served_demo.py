"""The demo board served to telnet callers (scripts/serve_demo.py): every connection gets the
first free node and a door of its own on a remote call; nine callers at once fill the nodes,
a tenth is told in one line and closed; a node comes free when its caller hangs up; and the
Debian telnet client, as a caller runs it, shows the menu and goes back when Esc ends the
call.

Hostile edges: connections that never send (fifty, or a storm of two hundred) leave the nodes
to an honest caller, and one that says nothing is closed; a terminal paused with Ctrl-S, an
output whose reader has gone, and the terminal's hang-up cost the callers nothing."""
import os
import pty
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import BUILD, DEADLINE, ESC, SOURCE, Caller, Terminal, Tmux  # noqa: E402

SERVER = os.path.join(SOURCE, "scripts", "serve_demo.py")
BUSY = b"All nine nodes of the Quendril demo board are busy; please call again later.\r\n"
TELNET_OFFER = b"\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03"
MENU = b"Welcome aboard"
# Far more than the server's own descriptors, its waiting connections and nine calls hold.
MOST_DESCRIPTORS = 160


def dial(port):
    """A caller on a new connection who answers the greeting as a telnet client does, and the
    local port the server logs it by. No terminal type to give, said at once: the door asks
    for one and would otherwise wait a moment for the answer."""
    sock = socket.create_connection(("127.0.0.1", port))
    sock.sendall(b"\xff\xfc\x18")  # IAC WONT TERMINAL-TYPE
    return Caller(sock, telnet=True), sock.getsockname()[1]


def descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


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
        """A caller on a new connection, and the local port it came from."""
        caller, port = dial(self.port)
        self.addCleanup(caller.close)
        return caller, port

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
        self.assertEqual(tenth.read_to_end(), TELNET_OFFER + BUSY)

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


class HostileEdges(unittest.TestCase):
    """The server started with its log on the output each case gives it."""

    def serve(self, *args, stdout=subprocess.PIPE):
        server = subprocess.Popen([sys.executable, SERVER, "--build", BUILD, "--port", "0"]
                                  + list(args), stdout=stdout, stdin=subprocess.DEVNULL)
        self.addCleanup(self.stop, server)
        return server

    def stop(self, server):
        if server.poll() is None:
            server.terminate()
        server.wait()
        if server.stdout:
            server.stdout.close()

    def logged_port(self, log):
        log.expect(b"(nodes 1 to 9)")
        return int(re.search(rb"port (\d+)", log.data).group(1))

    def call_through(self, port):
        """An honest caller reaches the menu, picks a bulletin and ends the call; the seconds
        from dialling to the menu."""
        started = time.monotonic()
        caller, _ = dial(port)
        self.addCleanup(caller.close)
        caller.expect(MENU)
        answered = time.monotonic() - started
        caller.send(b"3")
        caller.expect(b"Tonight on the board")
        caller.send(b"x")
        caller.expect(b"Board history")
        caller.send(ESC)
        caller.expect(b"by the Quendril team")
        return answered

    def test_connections_that_never_send_leave_the_nodes_to_callers(self):
        # The silence limit is long: what lets the caller in is not their being closed.
        server = self.serve("--silence", "120")
        log = Terminal(server.stdout.fileno(), name="the server's log")
        port = self.logged_port(log)
        for name, count in (("fifty silent connections", 50), ("a storm of 200", 200)):
            with self.subTest(name):
                silent = [socket.create_connection(("127.0.0.1", port)) for _ in range(count)]
                self.addCleanup(lambda: [sock.close() for sock in silent])
                seconds = self.call_through(port)
                log.drain()
                print("%s: the caller reached the menu in %.3f s" % (name, seconds),
                      file=sys.stderr)
                # The newest silent ones still wait, greeted, on the server's bounded list.
                newest = silent[-1]
                newest.settimeout(DEADLINE)
                self.assertEqual(newest.recv(64), TELNET_OFFER)
                newest.setblocking(False)
                with self.assertRaises(BlockingIOError):
                    newest.recv(64)
                self.assertLess(descriptors(server.pid), MOST_DESCRIPTORS)
                for sock in silent:
                    sock.close()

    def test_a_connection_that_never_sends_is_closed(self):
        server = self.serve("--silence", "0.5")
        log = Terminal(server.stdout.fileno(), name="the server's log")
        port = self.logged_port(log)
        raw = Caller(socket.create_connection(("127.0.0.1", port)), name="a raw client")
        self.addCleanup(raw.close)
        self.assertEqual(raw.read_to_end(), TELNET_OFFER)
        log.expect(b"nothing sent in 0.5 s")
        self.call_through(port)

    def test_a_held_up_or_gone_log_costs_callers_nothing(self):
        def paused_terminal():
            # The sysop's Ctrl-S: the terminal takes no more output until Ctrl-Q.
            master, slave = pty.openpty()
            self.addCleanup(os.close, master)
            return slave, Terminal(master, name="the paused terminal"), b"\x13", b"\x11"

        def gone_reader():
            reader, writer = os.pipe()
            return writer, Terminal(reader, name="the pipe"), None, None

        for name, output in (("a paused terminal", paused_terminal),
                             ("a pipe whose reader has gone", gone_reader)):
            with self.subTest(name):
                writer, log, pause, resume = output()
                server = self.serve(stdout=writer)
                os.close(writer)
                port = self.logged_port(log)
                if pause:
                    log.type(pause)
                else:
                    os.close(log.fd)
                # Each call writes the server's lines and the doors' own; none waits for them.
                for _ in range(3):
                    self.call_through(port)
                if resume:
                    log.type(resume)
                    log.expect(b"node 1: the door ended with exit code 0")
                self.stop(server)

    def test_the_terminals_hang_up_ends_the_server_after_the_last_call(self):
        server = self.serve()
        log = Terminal(server.stdout.fileno(), name="the server's log")
        port = self.logged_port(log)
        caller, _ = dial(port)
        self.addCleanup(caller.close)
        caller.expect(MENU)
        server.send_signal(signal.SIGHUP)
        log.expect(b"the terminal hung up")
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port)).close()
        caller.send(b"3")
        caller.expect(b"Tonight on the board")
        caller.send(b"x" + ESC)
        caller.expect(b"by the Quendril team")
        self.assertEqual(server.wait(timeout=DEADLINE), 0)


if __name__ == "__main__":
    unittest.main()
