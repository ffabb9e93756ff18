"""--version and --help on the door, the record tool, the console client and the launcher: to standard
output, exit code 0, from any directory, nothing else done (no call started, no file
written, nothing attached). The door takes out exactly these (and --check) before its own
switches: any other argument, an unknown --x or -? included, is read as the door always read
it, and needs QUENDRIL.CFG."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import BUILD, door_env, has_words  # noqa: E402

# The program; its arguments; words its standard output holds, in order.
ANSWERS = [
    ("quendril", ["--version"], ["quendril 1.0", "Vaskor 2.67"]),
    ("quendril", ["--help"], ["Usage: quendril", "--check", "--help", "--version", "quendril(1)"]),
    # Among the switches still: the long options go first, whatever follows.
    ("quendril", ["-N5", "--help"], ["Usage: quendril"]),
    ("quendril", ["--version", "--check"], ["quendril 1.0"]),
    ("vaskor-dropfile", ["--version"], ["vaskor-dropfile 1.0"]),
    ("vaskor-dropfile", ["--help"], ["usage: vaskor-dropfile write", "print", "vaskor-dropfile(1)"]),
    ("quendril-console", ["--version"], ["quendril-console 1.0"]),
    ("quendril-console", ["--help"], ["Usage: quendril-console", "Ctrl-]"]),
    ("quendril-console", ["-?"], ["Usage: quendril-console"]),
    ("quendril-console", ["-h"], ["Usage: quendril-console"]),
    ("quendril-launch", ["--version"], ["quendril-launch 1.0"]),
    ("quendril-launch", ["--help"], ["usage: quendril-launch", "--connect", "--check",
                                     "quendril-launch(1)"]),
    ("quendril-launch", ["--help", "DOOR32.SYS"], ["usage: quendril-launch"]),
]


class VersionAndHelp(unittest.TestCase):
    def setUp(self):
        # An empty directory: none of the programs' files, and any file written shows.
        self.dir = tempfile.mkdtemp(prefix="quendril-e2e-options-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_program(self, program, args):
        return subprocess.run([os.path.join(BUILD, program)] + args, cwd=self.dir,
                              env=door_env("C:\\NOWHERE\\"), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=30)

    def test_each_program_answers_and_does_nothing_else(self):
        for program, args, words in ANSWERS:
            with self.subTest(program=program, args=args):
                proc = self.run_program(program, args)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertTrue(has_words(proc.stdout.decode(), words), proc.stdout)
                self.assertEqual(proc.stderr, b"")
                self.assertEqual(os.listdir(self.dir), [])

    def test_the_doors_other_arguments_are_read_as_they_always_were(self):
        # Without QUENDRIL.CFG here the door ends at once as it always has: neither --x nor
        # -? nor /? is taken for the host's help.
        for args in (["--x"], ["-?"], ["/?"], ["--helpme"], ["--CHECK"]):
            with self.subTest(args=args):
                proc = self.run_program("quendril", args)
                self.assertEqual(proc.returncode, 1)
                self.assertEqual(proc.stdout, b"\\QUENDRIL.CFG not found")


if __name__ == "__main__":
    unittest.main()
