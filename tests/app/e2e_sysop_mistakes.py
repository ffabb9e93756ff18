"""A new sysop's first mistakes, on the real door in a pseudo-terminal: each one the door goes
on without (a BBS file, the BBS home, a drive, a screen, the bulletins, a COM port's wiring)
gets one line on standard error naming what it looked for, where, and what it does instead,
once a call, shown on the terminal after the door has given it back. What the call does is as
it always was: the menu, a bulletin picked, Esc, exit code 0."""
import os
import re
import shutil
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import (COM_PORT, DOOR, LOCAL_LOGIN, Board, Caller, TerminalDoor,  # noqa: E402
                 has_words, socket_line, with_changes)

MENU_LINE = b"history"  # menu line 15 of the demo's configuration, "Board history"
RESUME = b"pc/x"  # "Press any key to resume to pc/x!"
LEAVE_SCREEN = b"\x1b[?1049l"
ENTER_SCREEN = b"\x1b[?1049h"


def remove(*names):
    def change(board):
        for name in names:
            path = board.path(name)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    return change


def cut(name, size):
    def change(board):
        board.write(name, board.read(name)[:size])
    return change


def short_configuration(board):
    board.write("QUENDRIL.CFG", b"one\r\ntwo\r\nthree\r\n")


def records_elsewhere(board):
    # The door directory is not the BBS home: without PCEXPRESS, no records are found.
    remove("PCEDOOR.DA0", "EXPRESS.CF0")(board)


def no_change(board):
    pass


# The mistake; how the board is changed; the environment it runs with (None: unset); the
# switches; the words of each line expected on standard error, in order.
MISTAKES = [
    ("PCEXPRESS names a missing directory", no_change, {"PCEXPRESS": "/nonexistent"}, (),
     [["PCEXPRESS='/nonexistent'", "/nonexistent", "not a directory", "local call"],
      ["PCEDOOR.DA0 not found", "local call"], ["EXPRESS.CF0 not found", "local call"]]),
    ("PCEXPRESS unset, the door directory apart from the BBS home", records_elsewhere,
     {"PCEXPRESS": None}, (),
     [["PCEXPRESS is not set", "current directory"], ["PCEDOOR.DA0 not found", "local call"]]),
    ("PCEXPRESS on a drive not mapped", no_change, {"PCEXPRESS": "Q:\\"}, (),
     [["PCEXPRESS='Q:\\'", "drive Q:", "not mapped", "VASKOR_DRIVE_Q"],
      ["PCEDOOR.DA0 not found", "Q:\\PCEDOOR.DA0", "local call"]]),
    ("a drive mapped to a missing directory", no_change,
     {"VASKOR_DRIVE_D": "/nonexistent", "PCEXPRESS": "D:\\"}, (),
     [["VASKOR_DRIVE_D=/nonexistent", "not a directory", "drive D:"],
      ["PCEDOOR.DA0 not found", "D:\\PCEDOOR.DA0", "local call"]]),
    ("the node's records missing", no_change, {}, ("-N5",),
     [["PCEDOOR.DA5 not found", "PCEDOOR.DA5", "local call"],
      ["EXPRESS.CF5 not found", "local call"]]),
    ("the door information cut to 100 bytes", cut("PCEDOOR.DA0", 100), {}, (),
     [["PCEDOOR.DA0 holds 100 bytes", "less than its record of 1704", "local call"]]),
    ("no intro in either ending", remove("DEMO.ANS", "DEMO.ASC"), {}, (),
     [["intro screen not found", "DEMO.ANS or DEMO.ASC", "door directory", "menu"]]),
    ("no menu screen", remove("QUENDRIL.ANS"), {}, (),
     [["menu screen not found", "QUENDRIL.ANS", "blank screen"]]),
    ("no bulletin directory", remove("BULLS"), {}, (),
     [["bulletin directory not found", "BULLS", "line 5 of QUENDRIL.CFG"]]),
    ("a bulletin missing", remove(os.path.join("BULLS", "BULL3.ANS")), {}, (),
     [["bulletin 3 not found", "BULL3.ANS", "only the prompt"]]),
    ("a configuration of 3 lines", short_configuration, {}, (),
     [["QUENDRIL.CFG has 3 lines", "fewer than the 16", "4 to 16", "empty"]]),
    ("a COM port beyond COM8", no_change, {"VASKOR_COM9": "pty"}, (),
     [["VASKOR_COM9", "no COM9", "COM1 to COM8", "nothing is wired"]]),
    ("a TCP port beyond 65535", no_change, {"VASKOR_COM1": "listen:99999"}, (),
     [["VASKOR_COM1", "port 99999", "0 to 65535"]]),
]


def notes(text):
    """The lines the terminal showed outside the door's screen: before it (what the door
    said at start-up) and after it (what it said meanwhile, after its last screen)."""
    start = text.find(ENTER_SCREEN)
    before = text[:start] if start >= 0 else b""
    after = text[text.rfind(LEAVE_SCREEN):]
    return [line.strip() for line in (before + b"\n" + after).decode("utf-8", "replace").splitlines()]


class SysopMistakes(unittest.TestCase):
    def visit(self, door, marker):
        """The menu, bulletin 3 twice, Esc: the door's exit code."""
        at = door.expect(marker)
        for _ in range(2):
            door.type(b"3")
            at = door.expect(RESUME, since=at)
            door.type(b" ")
            at = door.expect(marker, since=at)
        door.type(b"\x1b")
        return door.wait()

    def run_mistake(self, change, env, args, marker=MENU_LINE):
        with Board() as board:
            change(board)
            door = TerminalDoor(board.dir, with_changes(board.env(), env), args)
            try:
                code = self.visit(door, marker)
            finally:
                door.close()
            return code, door.output

    def test_each_mistake_is_told_once_after_the_call_as_it_always_was(self):
        for mistake, change, env, args, expected in MISTAKES:
            with self.subTest(mistake):
                marker = b"choice" if change is short_configuration else MENU_LINE
                code, output = self.run_mistake(change, env, args, marker)
                self.assertEqual(code, 0)
                said = notes(output)
                for words in expected:
                    matching = [line for line in said if has_words(line, words)]
                    self.assertEqual(len(matching), 1, "%r in %r" % (words, said))

    def test_a_good_board_says_nothing(self):
        code, output = self.run_mistake(no_change, {}, ())
        self.assertEqual(code, 0)
        said = notes(output)
        self.assertFalse([line for line in said if has_words(line, ["local call"])
                          or has_words(line, ["not found"]) or has_words(line, ["not set"])], said)

    def test_the_optional_screens_stay_silent(self):
        # The inactivity, chat and lock-out screens are the kit's to show when there: none of
        # the demo's, and none is asked for. A call that ends by inactivity says nothing of it.
        with Board() as board:
            door = board.terminal_door(VASKOR_CLOCK_RATE="600")
            try:
                door.expect(MENU_LINE)
                self.assertEqual(door.wait(), 0)
            finally:
                door.close()
            self.assertFalse([line for line in notes(door.output) if "not found" in line])


class PortsNotWired(unittest.TestCase):
    def test_a_remote_call_on_a_port_not_wired_keeps_its_text_and_says_why(self):
        with Board() as board:
            board.set_door_field(LOCAL_LOGIN, b"\x00")
            board.set_door_field(COM_PORT, b"\x03")
            proc = subprocess.run([DOOR], cwd=board.dir, env=board.env(VASKOR_CONSOLE="none"),
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        self.assertEqual(proc.returncode, 202)
        self.assertIn(b"Failed to open port...", proc.stdout)
        self.assertIn(b"Error code: 202", proc.stdout)
        err = proc.stderr.decode()
        self.assertTrue(has_words(err, ["PCEDOOR.DA0 names COM3", "no UART", "8906",
                                        "VASKOR_COM3 is not set", "socket:<fd>"]), err)

    def test_a_caller_on_a_wired_line_of_a_call_forced_local_is_named(self):
        with Board() as board:
            wiring, door_end, caller_end = socket_line()
            caller = Caller(caller_end)
            env = board.env(VASKOR_COM1=wiring)
            door = TerminalDoor(board.dir, env, ("-N5",), pass_fds=(door_end.fileno(),))
            door_end.close()
            try:
                door.expect(MENU_LINE)
                door.type(b"\x1b")
                self.assertEqual(door.wait(also=(caller,)), 0)
            finally:
                door.close()
            self.assertEqual(caller.data, b"")  # as designed: a local call sends nothing
            said = notes(door.output)
            self.assertTrue([line for line in said if has_words(
                line, ["COM1 is wired", wiring.split(",")[0], "local call",
                       "PCEDOOR.DA5 and", "EXPRESS.CF5", "gets nothing"])], said)
            caller.close()


class WaitingLines(unittest.TestCase):
    """A line that waits for its caller says where, labelled with its COM port, on the
    terminal before the door's screen takes it."""

    def remote_board(self):
        board = Board()
        board.set_door_field(LOCAL_LOGIN, b"\x00")
        return board

    def test_listen_on_a_free_port_names_it_before_the_screen(self):
        with self.remote_board() as board:
            door = board.terminal_door(VASKOR_COM1="listen:0,raw")
            try:
                door.expect(b"\n")
                said = door.output
                found = re.search(rb"COM1: waiting for a caller on 127\.0\.0\.1 port (\d+)", said)
                self.assertTrue(found, said)
                self.assertNotIn(ENTER_SCREEN, said[:found.end()])
                caller = Caller(socket.create_connection(("127.0.0.1", int(found.group(1)))))
                door.expect(ENTER_SCREEN)
                caller.expect(b"history", also=(door.screen,))
                caller.send(b"\x1b")
                self.assertEqual(door.wait(also=(caller,)), 0)
                caller.close()
            finally:
                door.close()

    def test_a_pseudo_terminal_line_names_its_device_and_port(self):
        with self.remote_board() as board:
            door = board.terminal_door(VASKOR_COM2="pty")
            try:
                door.expect(b"\n")
                found = re.search(rb"COM2: the caller's pseudo-terminal is (/dev/pts/\d+)",
                                  door.output)
                self.assertTrue(found, door.output)
                self.assertNotIn(ENTER_SCREEN, door.output)
            finally:
                door.close()


if __name__ == "__main__":
    unittest.main()
