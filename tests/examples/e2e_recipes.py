"""The README's recipes for telnet callers, run with the files and commands it gives, each
caller a real telnet client (inetutils telnet in tmux, a UTF-8 terminal) that must see the
demo's art drawn right with no option added:

- systemd socket activation: the example units pass systemd-analyze verify as installed where
  the recipe puts them, and systemd-socket-activate --accept runs the service's ExecStart per
  connection, as systemd does; two callers at once get nodes of their own, and one past the
  nodes is told they are busy;
- inetd: a stand-in for inetd reads the example's inetd.conf line and starts its program per
  connection with the connection as standard input, output and error, as inetd does; the
  door's own lines go to the log, not to the caller;
- a BBS server that hands over its caller's telnet socket in DOOR32.SYS: quendril-launch as the
  README's command gives it.

What the recipes install as root (the node script in /usr/local/bin, the board in /srv/bbs)
lies in a scratch root here: the script is run from examples/ and QUENDRIL_BBS names a
scratch copy of the demo board, made as the recipe makes /srv/bbs."""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e as s  # noqa: E402

EXAMPLES = os.path.join(s.SOURCE, "examples")
# Where the recipes install what they copy out of the examples, and what stands for it here.
INSTALLED = {"/usr/local/bin/quendril-node": os.path.join(EXAMPLES, "quendril-node")}
HAS_CLIENTS = shutil.which("telnet") and shutil.which("tmux")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


README = read(os.path.join(s.SOURCE, "README.md"))


def box(width):
    return "\u2554" + "\u2550" * width + "\u2557"


def unit_settings(name):
    """The settings of a unit file as (key, value) pairs, in order."""
    settings = []
    for line in read(os.path.join(EXAMPLES, name)).splitlines():
        if "=" in line and not line.startswith(("#", ";", "[")):
            key, value = line.split("=", 1)
            settings.append((key.strip(), value.strip()))
    return settings


def board_as_the_recipe_makes_it(root):
    """/srv/bbs as the recipe makes it: cp -r /usr/share/quendril/demo/. /srv/bbs/ (the
    package's demo is demo/ as it is)."""
    bbs = os.path.join(root, "srv", "bbs")
    shutil.copytree(s.DEMO, bbs)
    return bbs


def node_env(bbs, **extra):
    """The environment a service manager gives the node script: the package's programs on the
    PATH (the build folder here), the board, nothing of the door's own settings."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("VASKOR_", "QUENDRIL_"))}
    env["PATH"] = s.BUILD + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    env["QUENDRIL_BBS"] = bbs
    env.update(extra)
    return env


def free_port():
    with socket.create_server(("127.0.0.1", 0)) as probe:
        return probe.getsockname()[1]


class TelnetCaller:
    """inetutils telnet in tmux, calling the board; its screen is read back."""

    def __init__(self, test, port):
        self.tmux = s.Tmux("telnet 127.0.0.1 %d" % port, prefix="quendril-recipes", remain=True)
        test.addCleanup(self.tmux.close)

    def sees_the_art_right_and_leaves(self):
        """The menu's box and bullets as their glyphs in place, bulletin 3 from the top left,
        the menu again, then Esc; the client says the board closed the connection."""
        tmux = self.tmux
        tmux.wait_for("Your choice", None)
        assert tmux.row(2) == " " * 19 + box(40), tmux.capture()
        assert tmux.row(9).strip() == "\u25a0   [1] Welcome aboard", tmux.capture()
        tmux.keys("3")
        tmux.wait_for(lambda screen: "Press any key" in screen, "bulletin 3")
        assert tmux.row(1).startswith(box(62)), tmux.capture()
        assert "Bulletin 3:" in tmux.row(2), tmux.capture()
        tmux.keys("x")
        tmux.wait_for(lambda screen: "Your choice" in screen and "Press any" not in screen,
                      "the menu again")
        tmux.keys("Escape")
        tmux.wait_for("Connection closed by foreign host.", None)
        return tmux.capture()


class Recipe(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quendril-recipes-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.bbs = board_as_the_recipe_makes_it(self.root)

    def server(self, args, env):
        """A front end run for the test, its output kept in a log read as it comes."""
        proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.addCleanup(self.stop, proc)
        log = s.Terminal(proc.stdout.fileno(), name="the front end's log")
        return proc, log

    @staticmethod
    def stop(proc):
        proc.terminate()
        proc.wait()
        proc.stdout.close()


class Systemd(Recipe):
    def test_the_units_verify_where_the_recipe_installs_them(self):
        if not shutil.which("systemd-analyze"):
            self.skipTest("needs systemd-analyze")
        root = os.path.join(self.root, "root")
        units = os.path.join(root, "etc", "systemd", "system")
        os.makedirs(units)
        for name in ("quendril.socket", "quendril@.service"):
            shutil.copy(os.path.join(EXAMPLES, name), units)
        for installed, source in INSTALLED.items():
            os.makedirs(os.path.dirname(root + installed), exist_ok=True)
            shutil.copy2(source, root + installed)
        # The units they start from (sockets.target and the rest), as the system has them.
        os.makedirs(os.path.join(root, "usr", "lib", "systemd"))
        shutil.copytree("/usr/lib/systemd/system", os.path.join(root, "usr/lib/systemd/system"),
                        symlinks=True)
        result = subprocess.run(["systemd-analyze", "verify", "--root=" + root,
                                 "quendril.socket", "quendril@.service"],
                                capture_output=True, text=True, timeout=s.DEADLINE)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    @unittest.skipUnless(HAS_CLIENTS and shutil.which("systemd-socket-activate"),
                         "needs telnet, tmux and systemd-socket-activate")
    def test_each_connection_a_node_of_its_own(self):
        socket_unit = dict(unit_settings("quendril.socket"))
        service = dict(unit_settings("quendril@.service"))
        self.assertEqual((socket_unit["ListenStream"], socket_unit["Accept"]), ("2323", "yes"))
        self.assertIn("telnet 127.0.0.1 2323", README)
        command = service["ExecStart"].split()
        command[0] = INSTALLED[command[0]]
        port = free_port()  # for 2323, which another server on this machine may hold
        args = ["systemd-socket-activate", "--accept", "-l", "127.0.0.1:%d" % port]
        # Two nodes, so that a third caller finds them busy.
        env = node_env(self.bbs, QUENDRIL_NODES="2")
        for name in ("PATH", "QUENDRIL_BBS", "QUENDRIL_NODES"):
            args += ["-E", name]
        _, log = self.server(args + command, env)
        log.expect(b"Listening on")
        first = TelnetCaller(self, port)
        first.tmux.wait_for("Your choice", None)
        second = s.Caller(socket.create_connection(("127.0.0.1", port)), telnet=True)
        self.addCleanup(second.close)
        second.expect(b"Your choice")
        third = s.Caller(socket.create_connection(("127.0.0.1", port)), telnet=True)
        self.addCleanup(third.close)
        self.assertEqual(third.read_to_end(),
                         b"Every node is busy; please call again later.\r\n")
        first.sees_the_art_right_and_leaves()
        second.send(b"\x1b")
        second.read_to_end()
        log.expect(b"node 1: the door ended with exit code 0")
        log.expect(b"node 2: the door ended with exit code 0")
        self.assertIn(b"all 2 nodes are busy", log.data)
        # The records each node's door wrote back.
        for node in (1, 2):
            record = s.read_record(os.path.join(self.bbs, "PCEDOOR.DA%d" % node))
            self.assertEqual((record["NodeNumber"], record["LocalLogin"]), (str(node), "0"))


class InetdStandIn:
    """inetd for one line of inetd.conf: a listening socket, and per connection (nowait) the
    line's program started with the connection as its standard input, output and error and
    the line's arguments (the first its name). It runs as the test's user, not the line's."""

    def __init__(self, line, env):
        fields = line.split()
        self.service, self.kind, self.protocol, self.wait, self.user = fields[:5]
        self.program, self.args = INSTALLED.get(fields[5], fields[5]), fields[6:]
        self.env = env
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.children = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:  # closed: the stand-in stops
                return
            with connection:
                fd = connection.fileno()
                self.children.append(subprocess.Popen(
                    self.args, executable=self.program, env=self.env, stdin=fd, stdout=fd,
                    stderr=fd))

    def close(self):
        self.listener.close()
        for child in self.children:
            child.wait(timeout=s.DEADLINE)


class Inetd(Recipe):
    @unittest.skipUnless(HAS_CLIENTS, "needs telnet and tmux")
    def test_the_connection_as_standard_input_and_output(self):
        lines = [line for line in read(os.path.join(EXAMPLES, "inetd.conf")).splitlines()
                 if line and not line.startswith("#")]
        self.assertEqual(len(lines), 1)
        self.assertIn(" ".join(lines[0].split()), README)
        inetd = InetdStandIn(lines[0], node_env(self.bbs))
        self.addCleanup(inetd.close)
        self.assertEqual((inetd.service, inetd.kind, inetd.protocol, inetd.wait),
                         ("2323", "stream", "tcp", "nowait"))
        screen = TelnetCaller(self, inetd.port).sees_the_art_right_and_leaves()
        self.assertNotIn("quendril-node", screen)
        log = os.path.join(self.bbs, "nodes.log")
        s.wait_for(lambda: "exit code" in read(log), "the node's ending in the log")
        self.assertEqual(read(log), "quendril-node: a caller on node 1\n"
                                    "quendril-node: node 1: the door ended with exit code 0\n")


class Door32WithAHandle(Recipe):
    """A BBS server of today that hands over its caller's telnet socket: it accepts the
    caller, writes DOOR32.SYS with the socket's descriptor as the comm handle and runs the
    README's command with that descriptor open."""

    @unittest.skipUnless(HAS_CLIENTS, "needs telnet and tmux")
    def test_the_readmes_command(self):
        command = re.search(r"^    (quendril-launch --dir \S+ \S+DOOR32\.SYS)$", README, re.M)
        self.assertIsNotNone(command, "the README's DOOR32.SYS command")
        args = command.group(1).split()
        server = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(server.close)
        caller = TelnetCaller(self, server.getsockname()[1])
        server.settimeout(s.DEADLINE)
        connection, _ = server.accept()
        self.addCleanup(connection.close)
        handle = connection.fileno()
        node_dir = os.path.join(self.root, "node12")
        os.mkdir(node_dir)
        drop = os.path.join(node_dir, "DOOR32.SYS")
        with open(drop, "wb") as f:
            f.write(b"2\r\n%d\r\n115200\r\nTest Board\r\n1\r\nAda Caller\r\nAda\r\n100\r\n60\r\n"
                    b"1\r\n12\r\n" % handle)
        # The door directory and the drop file where this server has them.
        args[2], args[3] = self.bbs, drop
        env = node_env(self.bbs, TMPDIR=self.root)
        launcher = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    pass_fds=(handle,))
        self.addCleanup(launcher.kill)
        connection.close()  # the door has it now
        caller.sees_the_art_right_and_leaves()
        out, err = launcher.communicate(timeout=s.DEADLINE)
        self.assertEqual(launcher.returncode, 0, err)


if __name__ == "__main__":
    unittest.main()
