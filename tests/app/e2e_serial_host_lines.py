"""The caller's line as a real host has it: a UART the BBS put on IRQ 2 (an AT hands it on as
IRQ 9), a caller who hung up or reset the connection before the door started (carrier lost),
a socket that never had a caller (the port cannot be opened), the bare CRs of a screen file on a
telnet line and on a raw one, and the BBS's own TCP connection, whose options the door tunes
for the call and gives back."""
import os
import select
import socket
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e as s  # noqa: E402

# A bulletin that starts with CR NUL and has lines that start with a CR: the door sends those
# CRs bare, and a telnet line must not let them pass as they are.
BARE_CRS = b"\r\x00first\r\n\rsecond\r\n\r\r\nthird\r\n"


def telnet_wire(data):
    """What a telnet line carries for data: IAC IAC for 0xFF, CR NUL for a CR not before LF."""
    out = bytearray()
    for i, byte in enumerate(data):
        out.append(byte)
        if byte == 0xFF:
            out.append(0xFF)
        elif byte == 13 and data[i + 1:i + 2] != b"\n":
            out.append(0)
    return bytes(out)


def tcp_options(sock):
    return (sock.getsockopt(socket.SOL_SOCKET, socket.SO_KEEPALIVE),
            sock.getsockopt(socket.IPPROTO_TCP, socket.TCP_KEEPIDLE),
            sock.getsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY),
            sock.getsockopt(socket.IPPROTO_TCP, socket.TCP_USER_TIMEOUT))


def pair_gone(typed):
    """The door's end of a socket pair whose caller typed and closed."""
    door_end, caller_end = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    caller_end.sendall(typed)
    caller_end.close()
    return door_end


def tcp_gone(reset):
    """The BBS's end of a TCP connection whose caller typed and closed, or reset it (a close
    with a zero linger), before the door started."""
    def gone(typed):
        listener = socket.create_server(("127.0.0.1", 0))
        caller = socket.create_connection(listener.getsockname())
        bbs, _ = listener.accept()
        listener.close()
        caller.sendall(typed)
        if reset:
            caller.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        caller.close()
        s.wait_for(lambda: select.select([bbs], [], [], 0)[0], "the caller's end to arrive")
        return bbs
    return gone


class HostLines(unittest.TestCase):
    def setUp(self):
        self.board = s.remote_board()
        s.plain_config(self.board)
        self.door = None

    def tearDown(self):
        if self.door is not None:
            self.door.kill()
        self.board.close()

    def test_a_uart_on_irq_2(self):
        self.board.set_bbs_config(UartBaseAddress=0x3F8, UartIrq=2)
        self.door, caller = s.socket_pair_call(self.board, options=",irq=2")
        self.assertEqual(s.full_call(self.board, caller, self.door), 0)
        caller.close()
        # The caller who hangs up in the middle of a long bulletin ends the door.
        self.board.write("BULLS/BULL3.ANS", b"Tonight on the board. " * 40000)
        self.door, caller = s.socket_pair_call(self.board, options=",irq=2")
        at = caller.expect(b"About Quendril")
        caller.send(b"3")
        caller.expect(b"Tonight on the board. " * 10, since=at)
        caller.close()
        self.assertEqual(self.door.wait(), 99)

    def test_a_caller_gone_before_the_door_started(self):
        """However the caller went, a closed socket pair, a TCP close or a reset, typed
        something or not: carrier is lost, on telnet and raw."""
        cases = [("socket pair", pair_gone), ("TCP close", tcp_gone(reset=False)),
                 ("TCP reset", tcp_gone(reset=True))]
        for name, gone in cases:
            for telnet in (True, False):
                for typed in (b"", b"typed and gone"):
                    with self.subTest(name, telnet=telnet, typed=typed):
                        door_end = gone(typed)
                        wiring = "socket:%d" % door_end.fileno() + ("" if telnet else ",raw")
                        self.door = self.board.piped_door(pass_fds=(door_end.fileno(),),
                                                          VASKOR_COM1=wiring,
                                                          VASKOR_CONSOLE="none")
                        door_end.close()
                        self.assertEqual(self.door.wait(), 99)
                        self.assertEqual(self.door.stdout, b"\nNo carrier...\nError code: 99\n")
                        self.assertEqual(self.door.stderr, b"")

    def test_a_socket_that_never_had_a_caller(self):
        """The BBS's mistake, not a lost call: the port cannot be opened, and the door says
        why on standard error."""
        listening = socket.create_server(("127.0.0.1", 0))
        cases = [("TCP", socket.socket(socket.AF_INET, socket.SOCK_STREAM),
                  "has never been connected to a caller"),
                 ("Unix", socket.socket(socket.AF_UNIX, socket.SOCK_STREAM),
                  "has never been connected to a caller"),
                 ("listening", listening, "is a listening socket, not a caller's connection")]
        for name, sock, why in cases:
            with self.subTest(name):
                fd = sock.fileno()
                self.door = self.board.piped_door(pass_fds=(fd,), VASKOR_COM1="socket:%d" % fd,
                                                  VASKOR_CONSOLE="none")
                sock.close()
                self.assertEqual(self.door.wait(), 202)
                self.assertEqual(self.door.stdout, b"\nFailed to open port...\nError code: 202\n")
                # Why, at start-up, and after the opening's text what the port lacked.
                reason = "descriptor %d %s" % (fd, why)
                self.assertEqual(self.door.stderr.decode(),
                                 "VASKOR_COM1: %s\n"
                                 "PCEDOOR.DA0 names COM1 and no UART answers at its address "
                                 "(serial library status 8906): VASKOR_COM1=socket:%d could not "
                                 "be opened (%s)\n" % (reason, fd, reason))

    def test_bare_crs_of_a_screen_file(self):
        self.board.write("BULLS/BULL3.ANS", BARE_CRS)
        for telnet in (True, False):
            with self.subTest(telnet=telnet):
                self.door, caller = s.socket_pair_call(self.board, telnet=telnet)
                end = caller.expect(s.menu_bytes(self.board))
                caller.send(b"3")
                shown = s.ESC + b"[2J" + s.shown(BARE_CRS)
                prompt = caller.expect(b" Press any key to resume to ", since=end)
                wire = telnet_wire(shown) if telnet else shown
                self.assertIn(wire, caller.raw)
                caller.send(b" ")
                caller.expect(s.menu_bytes(self.board), since=prompt)
                caller.send(b"\x1b")
                self.assertEqual(self.door.wait(), 0)
                caller.close()

    def test_the_bbs_connection_gets_its_options_back(self):
        listener = socket.create_server(("127.0.0.1", 0))
        caller_sock = socket.create_connection(listener.getsockname())
        bbs, _ = listener.accept()
        listener.close()
        before = tcp_options(bbs)
        self.door = self.board.piped_door(pass_fds=(bbs.fileno(),), VASKOR_CONSOLE="none",
                                          VASKOR_COM1="socket:%d,raw,term=ansi-bbs" % bbs.fileno())
        caller = s.Caller(caller_sock)
        caller.expect(s.menu_bytes(self.board))
        during = tcp_options(bbs)
        self.assertEqual((during[0], during[2], during[3]), (1, 1, 30000))
        caller.send(b"\x1b")
        self.assertEqual(self.door.wait(), 0)
        self.assertEqual(tcp_options(bbs), before)
        bbs.sendall(b"the BBS goes on")  # the connection is still the BBS's
        caller.expect(b"the BBS goes on")
        caller.close()
        bbs.close()


if __name__ == "__main__":
    unittest.main()
