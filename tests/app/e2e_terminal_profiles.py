"""The caller's terminal profile end to end, the real door on a remote call: ANSI-BBS takes the
kit's bytes as they are; ANSI, the default where the door cannot ask, takes them with every
clear screen homed; VT with UTF-8 gets the CP437 art as UTF-8, every clear screen homed, bold
as the bright colour, and its UTF-8 keys and cursor keys read as the PC's; automatic, the
default where the door speaks telnet, asks the caller's telnet client and follows its answer,
its refusal or its silence. Then the Debian telnet client in tmux, calling the demo server,
shows the menu's art as its glyphs and every bulletin from the top left."""
import os
import re
import shutil
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e as s  # noqa: E402
from e2e import ESC, IAC  # noqa: E402

DO, WILL, WONT, SB, SE, TTYPE = b"\xfd", b"\xfb", b"\xfc", b"\xfa", b"\xf0", b"\x18"
OFFER = IAC + WILL + b"\x01" + IAC + WILL + b"\x03" + IAC + DO + b"\x03"
ASK = IAC + DO + TTYPE
SEND = IAC + SB + TTYPE + b"\x01" + IAC + SE
CLEAR = ESC + b"[2J"


def answer(name):
    return IAC + SB + TTYPE + b"\x00" + name + IAC + SE


def box(width):
    return ("\u2554" + "\u2550" * width + "\u2557").encode()


class Profiles(unittest.TestCase):
    def setUp(self):
        self.board = s.remote_board()
        s.plain_config(self.board)
        self.addCleanup(self.board.close)

    def socket_call(self, options, telnet=True):
        door, caller = s.socket_pair_call(self.board, options=options, telnet=telnet, term=None)
        self.addCleanup(door.kill)
        self.addCleanup(caller.close)
        return door, caller

    def listen_call(self, options=""):
        door = self.board.piped_door(VASKOR_COM1="listen:127.0.0.1:0" + options,
                                     VASKOR_CONSOLE="none")
        self.addCleanup(door.kill)
        port = int(door.stderr_line().rsplit(" ", 1)[1])
        caller = s.Caller(socket.create_connection(("127.0.0.1", port)), telnet=True)
        self.addCleanup(caller.close)
        return door, caller

    def vt_call(self, caller, door):
        """A whole call as a VT terminal gets it: the menu, bulletin 3 (asked for after a key
        typed in UTF-8 and a cursor key, which the menu ignores), back, Esc."""
        end = caller.expect(s.MENU_LINES[-1])
        caller.expect(ESC + b"[18;69H", since=end)
        caller.send("\u00e9".encode() + ESC + b"[A")
        caller.send(b"3")
        bulletin = caller.expect(CLEAR + ESC + b"[H" + ESC + b"[0;96m" + box(62), since=end)
        caller.expect(b"Bulletin 3: Tonight on the board", since=bulletin)
        prompt = caller.expect(b" Press any key to resume to ", since=bulletin)
        caller.send(b" ")
        caller.expect(s.MENU_LINES[8], since=prompt)
        caller.send(ESC)
        caller.expect(b"Quendril", since=prompt)
        self.assertEqual(door.wait(), 0)
        screen = caller.screen
        screen.decode("utf-8")  # every byte of the art went as UTF-8
        self.assertEqual(screen.count(CLEAR), screen.count(CLEAR + ESC + b"[H"))
        self.assertIn(box(40), screen)  # the menu's own box
        self.assertIn("\u25a0".encode(), screen)
        self.assertIn(ESC + b"[0;96m", screen)  # bright cyan, and never bold
        self.assertNotIn(b"[0;1;", screen)
        return screen

    def test_ansi_bbs_is_the_kits_bytes(self):
        for telnet in (True, False):
            with self.subTest(telnet=telnet):
                door, caller = self.socket_call(",term=ansi-bbs", telnet)
                self.assertEqual(s.full_call(self.board, caller, door), 0)
                self.assertNotIn(ASK, caller.raw)
                self.assertNotIn(ESC + b"[H", caller.screen)

    def test_ansi_homes_every_clear(self):
        """Where the door cannot ask (a raw socket), where it is chosen, and where the telnet
        client refuses the question: the kit's bytes, each clear followed by a home."""
        cases = [
            ("raw socket, the default", "", False, None),
            ("chosen", ",term=ansi", True, None),
            ("refused", "", True, IAC + WONT + TTYPE),
        ]
        for name, options, telnet, answer_first in cases:
            with self.subTest(name):
                door, caller = self.socket_call(options, telnet)
                if answer_first:
                    caller.send(answer_first)
                self.assertEqual(s.full_call(self.board, caller, door, s.homed), 0)
                screen = caller.screen
                self.assertEqual(screen.count(CLEAR), screen.count(CLEAR + ESC + b"[H"))
                self.assertEqual(ASK in caller.raw, answer_first is not None)

    def test_vt_chosen_on_a_socket(self):
        door, caller = self.socket_call(",term=vt")
        self.vt_call(caller, door)
        self.assertNotIn(ASK, caller.raw)

    def test_automatic_on_a_socket_asks_at_once(self):
        door, caller = self.socket_call(",term=auto")
        caller.until(lambda: SEND in caller.raw, "asked for the terminal type")
        self.assertTrue(caller.raw.startswith(OFFER + ASK + SEND), caller.raw[:20])
        caller.send(IAC + WILL + TTYPE + answer(b"XTERM-256COLOR"))
        self.vt_call(caller, door)

    def test_automatic_is_the_default_on_listen(self):
        """Each way a telnet client can take the question; the profile follows."""
        cases = [
            ("xterm", lambda c: c.send(IAC + WILL + TTYPE), answer(b"xterm"), "vt"),
            ("syncterm", lambda c: c.send(IAC + WILL + TTYPE), answer(b"SyncTERM"), "ansi"),
            ("refused", lambda c: c.send(IAC + WONT + TTYPE), None, "ansi"),
            ("silent", lambda c: None, None, "ansi"),
        ]
        for name, agree, reply, profile in cases:
            with self.subTest(name):
                door, caller = self.listen_call()
                caller.until(lambda: ASK in caller.raw, "asked for the terminal type")
                agree(caller)
                if reply:
                    caller.until(lambda: SEND in caller.raw, "the request to send it")
                    caller.send(reply)
                if profile == "vt":
                    self.vt_call(caller, door)
                else:
                    self.assertEqual(s.full_call(self.board, caller, door, s.homed), 0)

    def test_a_chosen_profile_is_not_asked_for(self):
        for term, profile in (("ansi", s.homed), ("ansi-bbs", lambda data: data)):
            with self.subTest(term):
                door, caller = self.listen_call(",term=" + term)
                self.assertEqual(s.full_call(self.board, caller, door, profile), 0)
                self.assertNotIn(ASK, caller.raw)


@unittest.skipUnless(shutil.which("telnet") and shutil.which("tmux"), "needs telnet and tmux")
class DebianTelnetInTmux(unittest.TestCase):
    """The demo server hands each caller over with term=auto; Debian's telnet in tmux answers
    with tmux's terminal type."""

    def setUp(self):
        server = os.path.join(s.SOURCE, "scripts", "serve_demo.py")
        self.server = subprocess.Popen([sys.executable, server, "--build", s.BUILD, "--port", "0"],
                                       stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        self.addCleanup(self.stop)
        self.log = s.Terminal(self.server.stdout.fileno(), name="the server's log")
        self.log.expect(b"(nodes 1 to 9)")
        port = int(re.search(rb"port (\d+)", self.log.data).group(1))
        self.tmux = s.Tmux("telnet 127.0.0.1 %d" % port, prefix="quendril-profiles", remain=True)
        self.addCleanup(self.tmux.close)

    def stop(self):
        self.server.terminate()
        self.server.wait()
        self.server.stdout.close()

    def test_the_art_as_glyphs_and_every_bulletin_at_the_top_left(self):
        tmux = self.tmux
        menu_box = " " * 19 + box(40).decode()
        tmux.wait_for("Your choice", None)
        self.assertEqual(tmux.row(2), menu_box)
        self.assertEqual(tmux.row(9).strip(), "\u25a0   [1] Welcome aboard")
        coloured = tmux.capture(colours=True)
        self.assertIn("\x1b[96m" + box(40).decode(), coloured)  # bright cyan, not bold
        self.assertNotIn("\x1b[1m", coloured)
        for digit in "1234567890":
            tmux.keys(digit)
            number = int(digit) or 10
            tmux.wait_for(lambda screen: "Press any key" in screen, "bulletin %d" % number)
            self.assertTrue(tmux.row(1).startswith(box(62).decode()), tmux.capture())
            self.assertTrue(tmux.row(2).startswith("\u2551"), tmux.capture())
            self.assertIn("Bulletin %d:" % number, tmux.row(2))
            tmux.keys("x")
            tmux.wait_for(lambda screen: "Your choice" in screen and "Press any" not in screen,
                          "the menu again")
            self.assertEqual(tmux.row(2), menu_box)
        tmux.keys("Escape")
        tmux.wait_for("Connection closed by foreign host.", None)
        self.log.expect(b"node 1: the door ended with exit code 0\n")


if __name__ == "__main__":
    unittest.main()
