"""quendril-launch under the two ways a BBS server of today hands a caller to a door, with the
drop files such a server wrote for real calls (bbs-servers/, as they left the server):

- a server that cannot share its socket writes comm handle -1 in DOOR32.SYS and offers the
  caller on a local TCP port: the launcher connects there (--connect) and the door serves the
  caller, telnet and all, over that connection;
- a server that runs its doors on a pseudo-terminal writes COM1: in DOOR.SYS: the launcher,
  given no device, serves the caller on the terminal it was started on, and the caller (a
  UTF-8 terminal behind the server's CP437 conversion) sees the menu's art in place and a
  bulletin from the top left; the minutes used go back into the DOOR.SYS."""
import os
import shlex
import shutil
import socket
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e as s  # noqa: E402
from e2e_launcher import LAUNCHER, launcher_env, whole_call  # noqa: E402

FIXTURES = os.path.join(s.SOURCE, "tests", "tools", "bbs-servers")
PTY_SERVER = os.path.join(s.SOURCE, "tests", "tools", "pty_door_server.py")
# The door's clock, fast enough that minutes pass within the call and slow enough that the
# inactivity timeout (3 minutes, 18 s here) does not.
CLOCK_RATE = 10
CLOCK = {"VASKOR_CLOCK": "2026-12-23T10:00:59", "VASKOR_CLOCK_RATE": str(CLOCK_RATE)}


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def box(width):
    return "\u2554" + "\u2550" * width + "\u2557"


class BbsServers(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="quendril-bbs-servers-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.board = s.Board(prefix="quendril-bbs-servers-board-")
        self.addCleanup(self.board.close)
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work, 0o700)  # only this user's, whatever the umask (002 on Debian 13)

    def drop(self, fixture_name, name):
        """The server's drop file, copied where the launcher may write it back."""
        path = os.path.join(self.tmp, name)
        with open(path, "wb") as f:
            f.write(fixture(fixture_name))
        return path

    def test_door32_with_no_handle_over_the_servers_local_port(self):
        server = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(server.close)
        port = server.getsockname()[1]
        drop = self.drop("enigma-socket-door32.sys", "door32.sys")
        proc = s.subprocess.Popen(
            [LAUNCHER, "--dir", self.board.dir, "--work-dir", self.work,
             "--connect", "127.0.0.1:%d" % port, drop],
            env=launcher_env(), stdin=s.subprocess.DEVNULL, stdout=s.subprocess.PIPE,
            stderr=s.subprocess.PIPE)
        self.addCleanup(proc.kill)
        server.settimeout(s.DEADLINE)
        connection, _ = server.accept()
        caller = s.Caller(connection, telnet=True)
        data = whole_call(caller)
        out, err = proc.communicate(timeout=s.DEADLINE)
        self.assertEqual(proc.returncode, 0, err)
        self.assertIn(b"Q U E N D R I L", data)
        self.assertIn(b"Bulletin 3", data)
        self.assertEqual(os.listdir(self.work), [])
        self.assertEqual(open(drop, "rb").read(), fixture("enigma-socket-door32.sys"))

    @unittest.skipUnless(shutil.which("tmux"), "needs tmux")
    def test_door_sys_on_the_servers_pseudo_terminal(self):
        before = fixture("enigma-stdio-DOOR.SYS")
        drop = self.drop("enigma-stdio-DOOR.SYS", "DOOR.SYS")
        exit_file = os.path.join(self.tmp, "exit-code")
        env = ["env", "-i", "PATH=" + os.environ["PATH"]] + [
            "%s=%s" % item for item in CLOCK.items()]
        command = env + [sys.executable, PTY_SERVER, exit_file, LAUNCHER, "--dir",
                         self.board.dir, "--work-dir", self.work, drop]
        started = time.monotonic()
        tmux = s.Tmux(shlex.join(command), prefix="quendril-bbs-servers", remain=True)
        self.addCleanup(tmux.close)
        menu_box = " " * 19 + box(40)
        tmux.wait_for("Your choice", None)
        self.assertEqual(tmux.row(2), menu_box)
        self.assertEqual(tmux.row(9).strip(), "\u25a0   [1] Welcome aboard")
        tmux.keys("3")
        tmux.wait_for(lambda screen: "Press any key" in screen, "bulletin 3")
        self.assertTrue(tmux.row(1).startswith(box(62)), tmux.capture())
        self.assertIn("Bulletin 3:", tmux.row(2))
        tmux.keys("x")
        tmux.wait_for(lambda screen: "Your choice" in screen and "Press any" not in screen,
                      "the menu again")
        self.assertEqual(tmux.row(2), menu_box)
        tmux.keys("Escape")
        code = s.wait_for(lambda: os.path.exists(exit_file) and open(exit_file).read(),
                          "the door's end")
        elapsed = time.monotonic() - started
        self.assertEqual(code, "0", tmux.capture())
        self.assertEqual(os.listdir(self.work), [])
        # The minutes the call used, on lines 18 (seconds) and 19; every other byte as it was.
        lines = before.split(b"\r\n")
        after = open(drop, "rb").read().split(b"\r\n")
        minutes = int(after[18])
        self.assertGreaterEqual(minutes, 256 - s.clock_minutes(elapsed, CLOCK_RATE))
        self.assertLess(minutes, 256)
        lines[17], lines[18] = b"%d" % (15360 - (256 - minutes) * 60), b"%d" % minutes
        self.assertEqual(after, lines)


if __name__ == "__main__":
    unittest.main()
