"""vaskor-dropfile: the demo board's BBS files come out of their text forms byte for byte,
a printed file writes back identically, and bad text or short files get errors that name
the field or the offset."""
import os
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("QUENDRIL_BUILD", "build")
SOURCE = os.environ.get("QUENDRIL_SOURCE", ".")
TOOL = os.path.join(BUILD, "vaskor-dropfile")
DEMO = os.path.join(SOURCE, "demo")
FILES = ["PCEDOOR.DA0", "EXPRESS.CF0", "CONFER.CFG", "BBS.DAT"]


def run(*args):
    proc = subprocess.run([TOOL] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=20)
    return proc.returncode, proc.stdout, proc.stderr.decode()


class Dropfile(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def write_text(self, text):
        with open(self.path("in.txt"), "w") as f:
            f.write(text)
        return run("write", self.path("in.txt"), self.path("out.bin"))

    def test_demo_files_regenerate_identically(self):
        for name in FILES:
            with self.subTest(name=name):
                code, _, err = run("write", os.path.join(DEMO, "records", name + ".txt"),
                                   self.path(name))
                self.assertEqual(code, 0, err)
                self.assertEqual(self.read(self.path(name)), self.read(os.path.join(DEMO, name)))

    def test_print_then_write_round_trip(self):
        # Every byte set, the ones the kit leaves alone included.
        record = bytes((i * 37 + 11) % 256 for i in range(1704))
        with open(self.path("PCEDOOR.DA7"), "wb") as f:
            f.write(record)
        code, text, err = run("print", self.path("PCEDOOR.DA7"))
        self.assertEqual(code, 0, err)
        self.assertIn(b"record = DoorInfo\n", text)
        code, _, err = self.write_text(text.decode("latin-1"))
        self.assertEqual(code, 0, err)
        self.assertEqual(self.read(self.path("out.bin")), record)
        for name in FILES:
            with self.subTest(name=name):
                code, text, err = run("print", os.path.join(DEMO, name))
                self.assertEqual(code, 0, err)
                self.write_text(text.decode("latin-1"))
                self.assertEqual(self.read(self.path("out.bin")), self.read(os.path.join(DEMO, name)))

    def test_errors_name_the_field_or_offset(self):
        cases = [
            ("record = DoorInfo\nUserNmae = x\n", "has no field \"UserNmae\""),
            ("record = DoorInfo\nTimeLeft = 40000\n", "TimeLeft"),
            ("record = DoorInfo\nSecurityLevel = ten\n", "\"ten\" is not a word"),
            ("record = DoorInfo\nUserName = " + "x" * 31 + "\n", "UserName holds at most 30"),
            ("record = DoorInfo\nComPort = 256\n", "is not a byte (0..255)"),
            ("record = Door\n", "unknown record \"Door\""),
            ("UserName = x\n", "the first setting must be"),
            ("record = DoorInfo\n@1704 = 01\n", "past the end of the record at offset 1704"),
            ("record = DoorInfo\nrecord = DoorInfo\n", "holds only one record"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                code, _, err = self.write_text(text)
                self.assertEqual(code, 1)
                self.assertIn(message, err)
                self.assertIn(":2" if text.count("\n") > 1 else ":1", err)

    def test_short_files(self):
        with open(self.path("PCEDOOR.DA0"), "wb") as f:
            f.write(b"\0" * 1000)
        code, _, err = run("print", self.path("PCEDOOR.DA0"))
        self.assertEqual(code, 1)
        self.assertIn("1000 bytes", err)
        self.assertIn("offset 1000", err)
        with open(self.path("CONFER.CFG"), "wb") as f:
            f.write(b"\0" * (718 * 2 + 5))
        code, _, err = run("print", self.path("CONFER.CFG"))
        self.assertEqual(code, 1)
        self.assertIn("partial record starts at offset 1436", err)


if __name__ == "__main__":
    unittest.main()
