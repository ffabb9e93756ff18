"""The Debian package of the door: cpack builds it from the build folder, it holds the door,
the record tool, the drop-file launcher, their manual pages and the demo board and depends
on the libraries they link, and the quendril unpacked from it (dpkg -x into a staging
directory) takes one whole call from a caller on a socket, on a copy of the packaged demo
board made remote with the packaged record tool.

With QUENDRIL_PACKAGE_ROOT=/ the same checks run on the package installed for real (.ci/run
installs it with dpkg -i, runs this, and removes it)."""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
from e2e import BUILD, DEADLINE, ESC, SOURCE, Caller, door_env, socket_line  # noqa: E402

INSTALLED = os.environ.get("QUENDRIL_PACKAGE_ROOT")
PROGRAMS = ["usr/bin/quendril", "usr/bin/vaskor-dropfile", "usr/bin/quendril-launch",
            "usr/bin/quendril-console"]
PAGES = {"usr/share/man/man1/quendril.1.gz": b".TH QUENDRIL 1",
         "usr/share/man/man1/vaskor-dropfile.1.gz": b".TH VASKOR-DROPFILE 1",
         "usr/share/man/man1/quendril-launch.1.gz": b".TH QUENDRIL-LAUNCH 1",
         "usr/share/man/man1/quendril-console.1.gz": b".TH QUENDRIL-CONSOLE 1"}
DEMO = "usr/share/quendril/demo"
# The README's recipe files, as they are in examples/; the node script executable.
EXAMPLES = "usr/share/doc/quendril/examples"
EXAMPLE_FILES = {"quendril-node": True, "quendril.socket": False, "quendril@.service": False,
                 "inetd.conf": False}


def build_package(staging):
    """The .deb that cpack makes of the build folder."""
    subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                    "-B", staging], check=True, stdout=subprocess.DEVNULL, timeout=300)
    debs = [name for name in os.listdir(staging) if name.endswith(".deb")]
    if len(debs) != 1:
        raise AssertionError("cpack made %r" % debs)
    return os.path.join(staging, debs[0])


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.staging = tempfile.mkdtemp(prefix="e2e-package-", dir=BUILD if not INSTALLED else None)
        if INSTALLED:
            cls.deb = None
            cls.root = INSTALLED
            return
        cls.deb = build_package(cls.staging)
        cls.root = os.path.join(cls.staging, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.staging, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.root, name)

    def test_programs_pages_board_and_dependencies(self):
        for name in PROGRAMS:
            self.assertTrue(os.access(self.path(name), os.X_OK), name)
        for name, start in PAGES.items():
            with gzip.open(self.path(name)) as page:
                self.assertTrue(page.read().startswith(start), name)
        for name in ["QUENDRIL.CFG", "QUENDRIL.ANS", "BULLS/BULL10.ANS", "PCEDOOR.DA0",
                     "records/PCEDOOR.DA0.txt"]:
            self.assertTrue(os.path.isfile(os.path.join(self.path(DEMO), name)), name)
        for name, program in EXAMPLE_FILES.items():
            packed = os.path.join(self.path(EXAMPLES), name)
            with open(packed, "rb") as f, open(os.path.join(SOURCE, "examples", name), "rb") as g:
                self.assertEqual(f.read(), g.read(), name)
            self.assertEqual(os.access(packed, os.X_OK), program, name)
        if self.deb:
            fields = subprocess.run(["dpkg-deb", "-f", self.deb, "Package", "Depends"],
                                    check=True, stdout=subprocess.PIPE, text=True).stdout
            self.assertIn("Package: quendril", fields)
            for library in ("libc6", "libstdc++6"):
                self.assertIn(library, fields)

    def test_what_a_distribution_asks_of_it(self):
        # lintian runs in CI; these are the faults it found, checked where lintian is absent.
        with open(self.path("usr/share/doc/quendril/copyright")) as f:
            self.assertTrue(f.read().startswith("Format: https://www.debian.org/doc/"))
        with gzip.open(self.path("usr/share/doc/quendril/changelog.gz"), "rt") as f:
            changelog = f.read()
        self.assertTrue(changelog.startswith("quendril (1.0) "), changelog)
        entries = [line for line in changelog.splitlines() if line.startswith("  ")]
        self.assertTrue(entries and all(len(line) <= 80 for line in entries), changelog)
        for name in PROGRAMS:
            kind = subprocess.run(["file", "-b", self.path(name)], check=True,
                                  stdout=subprocess.PIPE, text=True).stdout
            self.assertRegex(kind, r"\bstripped", name)
            self.assertNotIn("not stripped", kind, name)
        if self.deb:
            fields = subprocess.run(["dpkg-deb", "-f", self.deb, "Maintainer", "Description"],
                                    check=True, stdout=subprocess.PIPE, text=True).stdout
            self.assertRegex(fields, r"Maintainer: [^<\n]+ <[^@>\s]+@[^>\s]+>\n")
            description = fields.split("Description: ", 1)[1].splitlines()
            self.assertGreater(len(description), 2, fields)  # a summary and a long part
            self.assertTrue(all(len(line) <= 80 for line in description), fields)

    def test_the_door_takes_a_call(self):
        board = tempfile.mkdtemp(prefix="e2e-package-board-")
        self.addCleanup(shutil.rmtree, board, True)
        shutil.copytree(self.path(DEMO), board, dirs_exist_ok=True)
        self.make_remote(os.path.join(board, "PCEDOOR.DA0"))

        wiring, door_end, caller_end = socket_line()
        door = subprocess.Popen([self.path("usr/bin/quendril")], cwd=board,
                                env=door_env(board, VASKOR_CONSOLE="none", VASKOR_COM1=wiring),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, pass_fds=[door_end.fileno()])
        self.addCleanup(door.kill)
        door_end.close()
        caller = Caller(caller_end)
        self.addCleanup(caller.close)
        at = caller.expect(b"Your choice > ")
        caller.send(b"3")
        at = caller.expect(b"Bulletin 3: Tonight on the board", since=at)
        at = caller.expect(b" Press any key to resume to ", since=at)
        caller.send(b" ")
        at = caller.expect(b"Your choice > ", since=at)
        caller.send(ESC)
        caller.expect(b"by the Quendril team", since=at)
        out, err = door.communicate(timeout=DEADLINE)
        self.assertEqual(door.returncode, 0, (out, err))

    def make_remote(self, record):
        """The demo's local call made a remote one on COM1, with the packaged record tool."""
        tool = self.path("usr/bin/vaskor-dropfile")
        text = subprocess.run([tool, "print", record], check=True, stdout=subprocess.PIPE,
                              text=True, encoding="latin-1").stdout
        lines = ["LocalLogin = 0" if line.startswith("LocalLogin =") else line
                 for line in text.splitlines()]
        self.assertIn("ComPort = 1", lines)
        with open(record + ".txt", "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([tool, "write", record + ".txt", record], check=True)


if __name__ == "__main__":
    unittest.main()
