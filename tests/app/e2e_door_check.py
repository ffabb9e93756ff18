"""quendril --check, run where the BBS runs the door: one line per fact and per fault, exit 0
when a call would run as the records say, 1 otherwise; and it starts no call: no line opened,
no file written, the records read with a look that disturbs nobody."""
import os
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import (COM_PORT, COMM_DRIVER, DOOR, LOCAL_LOGIN, Board, has_words,  # noqa: E402
                 with_changes)
from e2e_sysop_mistakes import MISTAKES  # noqa: E402


def snapshot(directory):
    """Every file under directory with its bytes and modification time."""
    files = {}
    for root, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[path] = (f.read(), os.stat(path).st_mtime_ns)
    return files


def check(board, args=("--check",), env=None, pass_fds=()):
    """The check's exit code and its lines, the board's files unchanged by it."""
    before = snapshot(board.dir)
    proc = subprocess.run([DOOR] + list(args), cwd=board.dir,
                          env=with_changes(board.env(), env or {}), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=30, pass_fds=pass_fds)
    assert snapshot(board.dir) == before, "the check changed the board"
    assert proc.stderr == b"", proc.stderr
    return proc.returncode, proc.stdout.decode("utf-8", "replace").splitlines()


def faults(lines):
    return [line for line in lines if line.startswith("FAULT: ")]


def remote(board, com=1):
    board.set_door_field(LOCAL_LOGIN, b"\x00")
    board.set_door_field(COM_PORT, bytes([com]))


class DoorCheck(unittest.TestCase):
    def test_the_demo_board_would_run(self):
        with Board() as board:
            code, lines = check(board)
        self.assertEqual(code, 0, lines)
        self.assertEqual(faults(lines), [])
        for words in (["ok: node 0"], ["QUENDRIL.CFG: 16 lines", "BULLS"],
                      ["intro screen", "DEMO.ANS"], ["menu screen", "QUENDRIL.ANS"],
                      ["bulletin 10", "BULL10.ANS"], ["BBS home", board.dir],
                      ["PCEDOOR.DA0", "1704 bytes"], ["EXPRESS.CF0", "bytes"],
                      ["the caller: Alma Brandt", "60 minutes left", "ANSI on", "COM1",
                       "a local call"],
                      ["no COM port is wired"], ["console:"],
                      ["A call would run as the records say"]):
            self.assertTrue([line for line in lines if has_words(line, words)], (words, lines))

    def test_the_switches_go_either_side_of_it(self):
        with Board(node=5) as board:
            for name in ("PCEDOOR.DA", "EXPRESS.CF"):
                os.rename(board.path(name + "0"), board.path(name + "5"))
            for args in (("-N5", "--check"), ("--check", "-N5")):
                with self.subTest(args=args):
                    code, lines = check(board, args)
                    self.assertEqual(code, 0, lines)
                    self.assertIn("node 5", lines[0])

    def test_each_mistake_is_a_fault(self):
        for mistake, change, env, args, expected in MISTAKES:
            with self.subTest(mistake):
                with Board() as board:
                    change(board)
                    code, lines = check(board, ("--check",) + args, env)
                # The first of the call's lines names the mistake; the check names it too.
                self.assertTrue([line for line in lines if has_words(line, expected[0][:2])],
                                (expected[0], lines))
                self.assertTrue(faults(lines), lines)
                records_unread = any("local call" in " ".join(words) for words in expected)
                self.assertEqual(code, 1 if records_unread else 0, lines)

    def test_a_remote_call_needs_its_port_wired(self):
        with Board() as board:
            remote(board, com=3)
            code, lines = check(board)
            self.assertEqual(code, 1, lines)
            self.assertTrue([line for line in faults(lines) if has_words(
                line, ["COM3 is not wired", "VASKOR_COM3 is not set"])], lines)
            code, lines = check(board, env={"VASKOR_COM3": "pty"})
            self.assertEqual(code, 0, lines)
            board.set_door_field(COMM_DRIVER, b"\x03")
            code, lines = check(board, env={"VASKOR_COM3": "pty"})
            self.assertEqual(code, 1, lines)
            self.assertTrue([line for line in faults(lines) if "VASKOR_FOSSIL=1" in line], lines)
            code, lines = check(board, env={"VASKOR_COM3": "pty", "VASKOR_FOSSIL": "1"})
            self.assertEqual(code, 0, lines)

    def test_a_socket_the_bbs_would_pass_is_no_fault_when_not_open_here(self):
        with Board() as board:
            remote(board)
            code, lines = check(board, env={"VASKOR_COM1": "socket:97"})
            self.assertEqual(code, 0, lines)
            self.assertIn("ok: COM1: socket:97 is not open here (the BBS passes it)", lines)
            door_end, caller_end = socket.socketpair()
            try:
                code, lines = check(board, env={"VASKOR_COM1": "socket:%d" % door_end.fileno()},
                                    pass_fds=(door_end.fileno(),))
                self.assertEqual(code, 0, lines)
                self.assertTrue([line for line in lines if "is an open stream socket" in line])
                # The check read nothing of the caller's and sent nothing.
                caller_end.setblocking(False)
                self.assertRaises(BlockingIOError, caller_end.recv, 1)
            finally:
                door_end.close()
                caller_end.close()

    def test_a_line_the_call_could_not_take_is_a_fault(self):
        with Board() as board:
            remote(board)
            listening = socket.create_server(("127.0.0.1", 0))
            fd = listening.fileno()
            try:
                code, lines = check(board, env={"VASKOR_COM1": "socket:%d" % fd},
                                    pass_fds=(fd,))
            finally:
                listening.close()
            self.assertEqual(code, 1, lines)
            self.assertTrue([line for line in faults(lines) if has_words(
                line, ["COM1: descriptor %d is a listening socket" % fd])], lines)
            self.assertTrue([line for line in faults(lines) if has_words(
                line, ["COM1 is not wired", "could not be opened", "listening socket"])], lines)
            code, lines = check(board, env={"VASKOR_COM1": "tty:/dev/nonexistent"})
            self.assertEqual(code, 1, lines)
            self.assertIn("FAULT: COM1: /dev/nonexistent is not there", lines)

    def test_it_opens_no_line(self):
        with Board() as board:
            remote(board)
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            port = listener.getsockname()[1]
            listener.close()
            # A line that would wait for its caller does not wait, nor listen.
            code, lines = check(board, env={"VASKOR_COM1": "listen:%d" % port})
            self.assertEqual(code, 0, lines)
            self.assertTrue([line for line in lines if has_words(
                line, ["COM1 is wired to listen:%d" % port, "telnet", "term=auto"])], lines)
            probe = socket.socket()
            self.assertNotEqual(probe.connect_ex(("127.0.0.1", port)), 0)
            probe.close()

    def test_no_configuration_here(self):
        with Board() as board:
            os.remove(board.path("QUENDRIL.CFG"))
            code, lines = check(board)
        self.assertEqual(code, 1)
        self.assertEqual(len(faults(lines)), 1)
        self.assertIn("QUENDRIL.CFG not found", lines[0])


if __name__ == "__main__":
    unittest.main()
