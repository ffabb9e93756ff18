"""A caller on the serial line: the real door with its COM port wired to a socket, through the
UART driver and through the FOSSIL driver. The caller receives the screen files byte for byte,
picks a bulletin, leaves with Esc; a caller who hangs up mid-bulletin ends the door with 99
and the record written back; a port that cannot be opened ends it with the driver's code."""
import os
import socket
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import COMM_DRIVER, LOCAL_LOGIN, Board, Caller, socket_line  # noqa: E402

FOSSIL = 3
CLOSING = b"by the Quendril team"
RESUME = b"pc/x"  # "Press any key to resume to pc/x!"
FAILED = b"Failed to open port..."


class SerialCall(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.board.set_door_field(LOCAL_LOGIN, b"\x00")  # the BBS hands over a remote call
        self.door = None

    def tearDown(self):
        if self.door is not None:
            self.door.kill()
        self.board.close()

    def start(self, pass_fds=(), **env):
        env.setdefault("VASKOR_CONSOLE", "none")
        self.door = self.board.piped_door(pass_fds=pass_fds, **env)

    def on_socket_pair(self, **env):
        wiring, door_end, caller_end = socket_line()
        self.start(pass_fds=[door_end.fileno()], VASKOR_COM1=wiring, **env)
        door_end.close()
        return Caller(caller_end)

    def on_listen(self, **env):
        # Port 0: the door listens on a port of its own and says which.
        self.start(VASKOR_COM1="listen:127.0.0.1:0,raw", **env)
        port = int(self.door.stderr_line().rsplit(" ", 1)[1])
        return Caller(socket.create_connection(("127.0.0.1", port)))

    def finish(self):
        code = self.door.wait()
        return code, self.door.stdout

    def visit_bulletin_3(self, caller):
        menu = self.board.read("QUENDRIL.ANS")
        bulletin = self.board.read("BULLS/BULL3.ANS")
        at = caller.expect(menu)  # the menu screen, exactly as the file holds it
        caller.expect(b"About Quendril", since=at)
        caller.send(b"3")
        at = caller.expect(bulletin, since=at)
        at = caller.expect(RESUME, since=at)
        caller.send(b" ")
        at = caller.expect(menu, since=at)
        caller.send(b"\x1b")
        caller.expect(CLOSING, since=at)

    def test_a_call_through_the_uart_on_a_socket_pair(self):
        caller = self.on_socket_pair()
        self.visit_bulletin_3(caller)
        code, out = self.finish()
        self.assertEqual(code, 0)
        self.assertEqual(out, b"")  # nothing for the BBS on standard output
        caller.close()

    def test_a_call_through_the_uart_on_a_listening_line(self):
        caller = self.on_listen()
        self.visit_bulletin_3(caller)
        self.assertEqual(self.finish()[0], 0)
        caller.close()

    def test_a_call_through_the_fossil(self):
        self.board.set_door_field(COMM_DRIVER, bytes([FOSSIL]))
        caller = self.on_socket_pair(VASKOR_FOSSIL="1")
        self.visit_bulletin_3(caller)
        self.assertEqual(self.finish()[0], 0)
        caller.close()

    def test_a_caller_who_hangs_up_mid_bulletin(self):
        for driver, env in ((0, {}), (FOSSIL, {"VASKOR_FOSSIL": "1"})):
            with self.subTest(driver=driver):
                self.board.set_door_field(COMM_DRIVER, bytes([driver]))
                # A bulletin far longer than the rings and the socket buffers.
                self.board.write("BULLS/BULL3.ANS", b"Tonight on the board. " * 40000)
                record = self.board.path("PCEDOOR.DA0")
                os.utime(record, (1e9, 1e9))  # long ago: the door's write-back shows
                caller = self.on_socket_pair(**env)
                at = caller.expect(b"About Quendril")
                caller.send(b"3")
                caller.expect(b"Tonight on the board. " * 10, since=at)
                caller.close()
                code, _ = self.finish()
                self.assertEqual(code, 99)
                self.assertGreater(os.stat(record).st_mtime, 1e9)

    def test_a_port_that_cannot_be_opened(self):
        cases = [
            # No FOSSIL answers on INT 14h: 2950.
            (FOSSIL, {"VASKOR_COM1": "socket:0,raw"}, 2950 % 256),
            # No UART at COM1's address: 8906.
            (0, {}, 8906 % 256),
        ]
        for driver, env, expected in cases:
            with self.subTest(driver=driver):
                self.board.set_door_field(COMM_DRIVER, bytes([driver]))
                self.start(**env)
                code, out = self.finish()
                self.assertEqual(code, expected)
                self.assertIn(FAILED, out)
                self.assertIn(b"Error code: ", out)


if __name__ == "__main__":
    unittest.main()
