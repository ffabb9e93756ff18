"""The door's command line as the BBS gives it: the switch help, the two argument errors
and a missing configuration file, each with its text on standard output and its exit code."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import Board  # noqa: E402

RULE = b"\xc4"

HELP = (b"\r\n"
        b" Valid command line switches for all doors written with Vaskor Version 2.67\r\n"
        b"\r\n"
        b" -A  Force no ANSI color switch\r\n"
        b" -C  Force no carrier checking switch\r\n"
        b" -D  Force no direct screen writes switch\r\n"
        b" -L  Force local mode switch\r\n"
        b" -I  Force internal ansi emulation switch\r\n"
        b" -N  Node number switch\r\n"
        b" -T  Time limit override switch\r\n"
        b" -Q  Local quiet mode switch\r\n"
        b" -?  This help screen switch\r\n"
        b"\r\n"
        b" " + RULE * 25 + b"[ Vaskor 2.67 door kit ]" + RULE * 24 + b"\r\n")


def error_text(code, message):
    return (b"\r\nVaskor 2.67: Abnormal termination.\r\n"
            b"ERROR #" + str(code).encode() + b" " + message + b"\r\n"
            b"\r\nUse /? or -? for help with command line switches...\r\n\r\n")


def as_console(text):
    """What the door writes in code page 437 with CR LF line ends reaches the host's standard
    output as UTF-8 text with LF line ends."""
    return text.replace(b"\r\n", b"\n").decode("cp437").encode("utf-8")


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.record = self.board.read("PCEDOOR.DA0")

    def tearDown(self):
        self.assertEqual(self.board.read("PCEDOOR.DA0"), self.record, "the BBS file changed")
        self.board.close()

    def check(self, args, code, text):
        got_code, out = self.board.run_piped(args)
        self.assertEqual(got_code, code, out)
        self.assertEqual(out, as_console(text))

    def test_help(self):
        self.check(["-?"], 0, HELP)
        self.check(["/L", "/?", "-Q"], 0, HELP)

    def test_bad_arguments(self):
        bad = error_text(1, b"Unknown or incorrect argument on command line.")
        node = error_text(2, b'Invalid or missing value in -N:x. "x" should be 0..9')
        for args, code, text in [(["x"], 1, bad), (["-L", "L"], 1, bad), (["/"], 1, bad),
                                 (["bad", "-?"], 1, bad), (["-N:5"], 2, node),
                                 (["-N12"], 2, node)]:
            with self.subTest(args=args):
                self.check(args, code, text)

    def test_missing_configuration(self):
        os.remove(self.board.path("QUENDRIL.CFG"))
        self.check(["-L"], 1, b"\\QUENDRIL.CFG not found")


if __name__ == "__main__":
    unittest.main()
