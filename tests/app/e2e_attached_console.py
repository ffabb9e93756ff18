#!/usr/bin/env python3
"""The console of a door without a terminal, attached to with quendril-console: the door runs
headless on node 1 with a caller on a socket and serves its console in a directory of its
own (VASKOR_CONSOLE=socket:<dir>/); the client runs in tmux as a sysop's terminal would.

The sysop attaches, uses the bar pages and hot keys, chats both ways, runs the shell, switches
to 50 lines, detaches and attaches again without the caller getting a byte of it; a second
client is refused while one is attached; a client killed while the door draws, one that never
reads, and connections that send nonsense cost the door and the caller nothing; only the
door's user gets in, and only through a private directory with no links."""
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e  # noqa: E402

CLIENT = os.path.join(e2e.BUILD, "quendril-console")
CHAT_START, CHAT_END = b"Chat starts here", b"Chat ends here"
PROMPT = 'Type "EXIT" to return to Vaskor Version 2.67'
LEFT, BACK = b"SysOp has left the building...", b"Thnx for waiting."
MENU = b"line 16"
# The door's clock starts on a minute and runs at the host's speed.
CLOCK = "2026-12-23 10:00:00"
SGR = re.compile(rb"\x1b\[[0-9;]*m")


def frame(kind, payload=b""):
    return kind + struct.pack("<H", len(payload)) + payload


def hello(request=b"A", rows=25, columns=80):
    return frame(b"H", b"QCON\x01" + request + struct.pack("<HH", rows, columns))


def read_frame(sock, deadline=e2e.DEADLINE):
    """The next frame from the door as (type, payload), or None when it closed."""
    sock.settimeout(deadline)
    data = b""
    while len(data) < 3 or len(data) < 3 + struct.unpack("<H", data[1:3])[0]:
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk
    return data[:1], data[3:3 + struct.unpack("<H", data[1:3])[0]]


def closed_by_door(sock):
    """Reads until the door closes the connection; True when it did."""
    sock.settimeout(e2e.DEADLINE)
    try:
        while sock.recv(65536):
            pass
    except ConnectionResetError:
        pass
    return True


@unittest.skipUnless(shutil.which("tmux"), "needs tmux")
class AttachedConsole(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="e2e_console_")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.consoles = os.path.join(self.root, "consoles")
        self.bbs, self.door_dir = e2e.make_bbs(
            self.root, {"LocalLogin": 0, "CommDriver": 0, "BaudRate": 19200},
            [("CHATSTART", b"\r\n" + CHAT_START + b"\r\n"),
             ("CHATEND", b"\r\n" + CHAT_END + b"\r\n")])
        wiring, door_end, caller_end = e2e.socket_line()
        self.door = e2e.PipedDoor(self.door_dir, self.env(VASKOR_COM1=wiring), ["-N1"],
                                  (door_end.fileno(),))
        door_end.close()
        self.addCleanup(self.stop, self.door)
        self.caller = e2e.Caller(caller_end)
        self.addCleanup(self.caller.close)
        self.caller.expect(MENU)
        self.socket = os.path.join(self.consoles, "node1")
        e2e.wait_for(lambda: os.path.exists(self.socket), "the console's socket")

    def env(self, **extra):
        return e2e.door_env(e2e.dos_path(self.bbs), VASKOR_CONSOLE="socket:%s/" % self.consoles,
                            SHELL="/bin/sh", VASKOR_CLOCK=CLOCK, **extra)

    # The sysop's client in tmux.

    def attach(self, height=25):
        """quendril-console in a tmux pane of 80 columns, once it shows the door's bar. A shell
        stays in the pane after it (tmux may lose the last output of a pane whose program has
        ended), and says how the client ended."""
        self.pid_file = os.path.join(self.root, "client.pid")
        for old in (self.pid_file, os.path.join(self.root, "modes.after")):
            if os.path.exists(old):
                os.unlink(old)
        self.modes = os.path.join(self.root, "modes")
        command = ("stty -g > %s.before; sh -c 'echo $$ > %s; exec %s -d %s 1'; "
                   "echo client-exit-$?; stty -g > %s.after; sleep 3600") % (
            self.modes, self.pid_file, CLIENT, self.consoles, self.modes)
        tmux = e2e.Tmux(command, height=height, prefix="e2e_console")
        self.addCleanup(tmux.close)
        self.tmux = tmux
        marks = ("Vaskor", " LvL [", " User [")
        tmux.wait_for(lambda screen: any(mark in screen for mark in marks),
                      "the door's screen in the client")
        return tmux

    def alternate_screen(self):
        return self.tmux.run("display-message", "-p", "-t", "main", "#{alternate_on}").strip()

    def terminal_modes(self, which):
        """The pane's terminal modes before the client or after it, once the shell wrote them."""
        def written():
            try:
                with open("%s.%s" % (self.modes, which)) as f:
                    text = f.read()
                return text if text.endswith("\n") else None
            except FileNotFoundError:
                return None
        return e2e.wait_for(written, "the terminal's modes " + which)

    def client_pid(self):
        with open(self.pid_file) as f:
            return int(f.read())

    def row(self, n):
        return self.tmux.row(n)

    def until(self, predicate, what, timeout=e2e.DEADLINE):
        e2e.wait_for(predicate, lambda: "%s\n--- pane:\n%s" % (what, self.tmux.capture()), timeout)

    def press(self, *keys):
        self.tmux.keys(*keys)

    def show_page(self, key, text):
        """Presses a bar page key until its page shows: a key pressed while the door's own
        reader throws type-ahead away may be lost, a page key does the same however often."""
        deadline = time.monotonic() + e2e.DEADLINE
        while True:
            self.press(key)
            try:
                return self.until(lambda: self.row(1).startswith(text), key, 1.0)
            except AssertionError:
                if time.monotonic() > deadline:
                    raise

    def settled(self):
        self.show_page("F2", " LvL [")
        self.show_page("F1", " User [Test Caller")

    def stop(self, door):
        door.kill()
        for stream in (door.proc.stdout, door.proc.stderr):
            stream.close()

    def caller_text(self, since=0):
        self.caller.drain()
        return SGR.sub(b"", self.caller.data[since:])

    def test_the_sysop_uses_the_console_and_the_caller_never_notices(self):
        self.attach()
        self.until(lambda: "2.67" in self.row(2), "the about page")
        self.assertTrue(any("line 16" in r for r in self.tmux.rows()), self.tmux.capture())

        # The bar's pages, F10 removing it.
        pages = [("F1", " User [Test Caller"), ("F2", " LvL [ 50]"), ("F3", " UL Week ["),
                 ("F4", " Baud rate  [19200]"), ("F5", " Alt: [C]hat"),
                 ("F6", " Shift: [\u2191] Inc Time"), ("F7", " Shift: [Insert] Toggle Vip"),
                 ("F8", " [F1]..[F4] Information"), ("F9", self.row(1)[:10])]
        for key, text in pages:
            self.press(key)
            self.until(lambda: self.row(1).startswith(text), key)
        self.press("F10")
        self.until(lambda: "2.67" not in self.row(2), "F10 removes the bar")
        self.press("F2")
        self.until(lambda: self.row(1).startswith(" LvL [ 50]"), "F2 again")
        self.press("S-PPage")
        self.until(lambda: self.row(1).startswith(" LvL [ 55]"), "Shift+PgUp: level 55")

        # Chat both ways.
        self.caller.drain()
        at = len(self.caller.data)
        self.press("M-c")
        self.tmux.wait_for(CHAT_START.decode(), "the chat's start")
        self.caller.expect(CHAT_START, since=at)
        # The chat's reader drops keys typed ahead of it: one key at a time, as a sysop types.
        for n in range(1, 6):
            self.tmux.literal("hello"[n - 1])
            e2e.wait_for(lambda: b"hello"[:n] in self.caller_text(at),
                         lambda: "the sysop's keys at the caller: %r" % self.caller.data[at:])
        self.caller.send(b"yo there")
        self.tmux.wait_for("yo there", "the caller's words on the console")
        self.caller.send(b"\x1b")
        self.tmux.wait_for(CHAT_END.decode(), "the chat's end")

        # The shell on the client's terminal; the caller waits, his keys lost.
        self.settled()
        at = len(self.caller.data)
        self.press("M-j")
        self.tmux.wait_for(PROMPT, "the shell's prompt on the console")
        self.caller.expect(LEFT, since=at)
        self.caller.send(b"3")
        self.tmux.literal("echo shell-$((6*7)) on $(tty)")
        self.press("Enter")
        self.tmux.wait_for(lambda screen: re.search(r"shell-42 on /dev/pts/\d+", screen),
                           "the command's output")
        self.press("C-c")  # the shell's, not the door's
        self.tmux.literal("exit")
        self.press("Enter")
        self.caller.expect(BACK, since=at)
        self.tmux.wait_for(BACK.decode(), "the door's screen back")
        self.assertIsNone(self.door.proc.poll(), "Ctrl-C in the shell leaves the door")
        self.settled()

        # Detached and attached again: the caller gets nothing of it.
        self.caller.drain()
        before = len(self.caller.data)
        self.press("C-]")
        self.tmux.wait_for("detached from the door on node 1", "the client detached")
        self.tmux.wait_for("client-exit-0", "the client's exit code")
        self.tmux.close()
        self.attach(height=50)
        self.until(lambda: self.row(1).startswith(" User [Test Caller"), "the bar as it was")
        # 50 lines: the caller's chat well below row 25 shows.
        self.press("S-End")
        self.until(lambda: len([r for r in self.tmux.rows() if r.strip()]) <= 3, "a new mode")
        self.settled()
        self.press("M-c")
        self.tmux.wait_for(CHAT_START.decode(), "the chat's start at 50 lines")
        self.caller.send(b"\r" * 30 + b"deep")  # the caller's keys are not dropped
        self.until(lambda: any("deep" in r for r in self.tmux.rows()[30:]), "row 30 and on")
        self.press("Escape")
        self.tmux.wait_for(CHAT_END.decode(), "the chat's end")
        self.caller.drain()
        self.assertNotIn(b"Vaskor", self.caller.data[before:], "nothing of the bar to the caller")

        # The door ends with the client attached: it leaves the last screen there.
        self.caller.send(b"\x1b")
        self.assertEqual(self.door.wait(), 0)
        self.tmux.wait_for("the door on node 1 has ended", "the client told of the end")
        self.tmux.wait_for("client-exit-0", "the client's exit code")
        self.assertFalse(os.path.exists(self.socket), "the socket goes with the door")
        record = e2e.read_record(os.path.join(self.bbs, "PCEDOOR.DA1"))
        self.assertEqual(record.get("SecurityLevel"), "55", "the console's Shift+PgUp counted")

    def test_the_client_gives_the_terminal_back_at_every_end(self):
        self.attach()
        self.assertEqual(self.alternate_screen(), "1")
        pid = self.client_pid()
        # Stopped, the terminal is the shell's as it was; going on, the screen is drawn again.
        os.kill(pid, signal.SIGTSTP)
        self.until(lambda: self.alternate_screen() == "0", "the main screen while stopped")
        os.kill(pid, signal.SIGCONT)
        self.until(lambda: self.alternate_screen() == "1", "the console again")
        self.until(lambda: "2.67" in self.row(2), "the door's screen drawn again")
        # Detaching from the shell hangs it up: the door comes back to the caller.
        at = len(self.caller.data)
        self.press("M-j")
        self.tmux.wait_for(PROMPT, "the shell's prompt")
        self.press("C-]")
        self.tmux.wait_for("client-exit-0", "the client detached from the shell")
        self.caller.expect(BACK, since=at)
        self.assertEqual(self.terminal_modes("after"), self.terminal_modes("before"))
        self.tmux.close()
        # Ended by a signal, the client gives the terminal back all the same.
        for ending in (signal.SIGTERM, signal.SIGHUP, signal.SIGSEGV):
            self.attach()
            os.kill(self.client_pid(), ending)
            self.tmux.wait_for("client-exit-%d" % (128 + ending), "the client's end")
            self.assertEqual(self.alternate_screen(), "0")
            self.assertEqual(self.terminal_modes("after"), self.terminal_modes("before"))
            self.tmux.close()
        self.assertIsNone(self.door.proc.poll())

    def test_other_clients_cost_the_door_nothing(self):
        self.attach()
        pid = self.client_pid()

        # A second client is refused, named the one that has it; the list shows both facts.
        second = subprocess.run([CLIENT, "-d", self.consoles, "1"], capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=e2e.DEADLINE)
        self.assertEqual(second.returncode, 1)
        self.assertIn(b"in use by another client (process %d)" % pid, second.stderr)
        listed = subprocess.run([CLIENT, "-l", "-d", self.consoles], capture_output=True,
                                timeout=e2e.DEADLINE)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertRegex(listed.stdout.decode(), r"\n1 +Test Caller +attached +%s\n"
                         % re.escape(self.socket))

        # The client killed while the door draws a chat of the caller's.
        self.press("M-c")
        self.tmux.wait_for(CHAT_START.decode(), "the chat's start")
        storm = b"x" * 3000
        at = len(self.caller.data)
        for i in range(0, len(storm), 100):
            self.caller.send(storm[i:i + 100])
            if i == 1500:
                os.kill(pid, signal.SIGKILL)
        e2e.wait_for(lambda: self.caller_text(at).count(b"x") >= len(storm),
                     "every key echoed to the caller")
        self.tmux.close()

        # Nonsense, silence and a broken frame: each connection is dropped, the door goes on.
        nonsense = socket.socket(socket.AF_UNIX)
        nonsense.connect(self.socket)
        nonsense.sendall(b"GET / HTTP/1.0\r\n\r\n")
        answer = read_frame(nonsense)
        self.assertEqual(answer[0], b"X", answer)
        self.assertTrue(closed_by_door(nonsense))
        silent = socket.socket(socket.AF_UNIX)
        silent.connect(self.socket)
        self.assertTrue(closed_by_door(silent), "a client that says nothing is let go")
        broken = socket.socket(socket.AF_UNIX)
        broken.connect(self.socket)
        broken.sendall(hello())
        self.assertEqual(read_frame(broken)[0], b"I")
        broken.sendall(b"K\xff\xff" + b"z" * 100)
        self.assertTrue(closed_by_door(broken), "a frame longer than any client sends")
        for sock in (nonsense, silent, broken):
            sock.close()

        # A client that attaches and never reads: the caller's chat goes on at full speed.
        stalled = socket.socket(socket.AF_UNIX)
        stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        stalled.connect(self.socket)
        stalled.sendall(hello())
        at = len(self.caller.data)
        for i in range(0, len(storm), 100):
            self.caller.send(storm[i:i + 100])
        e2e.wait_for(lambda: self.caller_text(at).count(b"x") >= len(storm),
                     "every key echoed to the caller while the client does not read")
        stalled.close()
        self.caller.send(b"\x1b")
        self.caller.expect(CHAT_END, since=at)

        # After all that a client attaches as at first.
        self.attach()
        self.until(lambda: any("x" * 40 in r for r in self.tmux.rows()), "the chat's screen")
        self.assertIsNone(self.door.proc.poll())

    def test_only_the_doors_user_gets_in_and_no_link_is_followed(self):
        info = os.lstat(self.consoles)
        self.assertEqual(info.st_mode & 0o777, 0o700, "the door made its directory private")
        self.assertEqual(os.lstat(self.socket).st_mode & 0o777, 0o600)

        # Links to the directory or to the socket are not followed.
        link = os.path.join(self.root, "link")
        os.symlink(self.consoles, link)
        alias = os.path.join(self.consoles, "alias")
        os.symlink(self.socket, alias)
        for target in (["-d", link, "1"], [alias]):
            client = subprocess.run([CLIENT] + target, capture_output=True,
                                    stdin=subprocess.DEVNULL, timeout=e2e.DEADLINE)
            self.assertEqual(client.returncode, 1)
            self.assertIn(b"is a link", client.stderr)
        os.unlink(alias)

        # A door whose directory is open to others serves no console there, and a second door
        # on the node leaves the socket to the door serving it; both serve their callers.
        wide = os.path.join(self.root, "wide")
        os.mkdir(wide, 0o755)
        os.chmod(wide, 0o755)
        for console, problem in (("socket:%s/" % wide, "has mode 0755, open to others"),
                                 ("socket:%s/" % self.consoles,
                                  "another door serves a console at %s" % self.socket)):
            wiring, door_end, caller_end = e2e.socket_line()
            door = e2e.PipedDoor(self.door_dir, e2e.door_env(
                e2e.dos_path(self.bbs), VASKOR_CONSOLE=console, VASKOR_COM1=wiring), ["-N1"],
                (door_end.fileno(),))
            door_end.close()
            self.addCleanup(self.stop, door)
            caller = e2e.Caller(caller_end)
            self.addCleanup(caller.close)
            line = door.stderr_line()
            self.assertIn(problem, line)
            self.assertIn("no console is served", line)
            caller.expect(MENU)
            self.stop(door)
        self.assertEqual(os.listdir(wide), [])
        self.assertTrue(os.path.exists(self.socket))

        if os.geteuid() != 0:
            self.skipTest("another user's client needs root to run as one")
        nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        os.chmod(self.root, 0o755)
        client = subprocess.run(nobody + [CLIENT, "-d", self.consoles, "1"], capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=e2e.DEADLINE)
        self.assertEqual(client.returncode, 1)
        self.assertIn(b"belongs to user 0", client.stderr)
        # Even with the directory and the socket opened up, the door lets no one else in.
        os.chmod(self.consoles, 0o755)
        os.chmod(self.socket, 0o666)
        # The door answers at once, before any hello.
        probe = ("import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(%r); "
                 "sys.stdout.buffer.write(s.recv(4096))" % self.socket)
        answer = subprocess.run(nobody + [sys.executable, "-c", probe], capture_output=True,
                                timeout=e2e.DEADLINE)
        self.assertEqual(answer.stdout[:1], b"X", answer)
        self.assertIn(b"only the user the door runs as (0) may use its console", answer.stdout)
        os.chmod(self.consoles, 0o700)
        # The sysop still gets in.
        self.attach()


BULLETIN = b"The first bulletin"


def session_members(session):
    """The live processes of a session."""
    members = []
    for name in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[0] not in "ZX" and int(fields[3]) == session:
            members.append(int(name))
    return members


class Wire:
    """quendril-console's side of the wire, spoken by the test itself: the hello, keys as
    frames, and the frames that come back, what a shell writes gathered as it comes."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.connect(path)
        self.sock.sendall(hello())
        self.data = b""
        self.shell = b""

    def keys(self, data):
        for at in range(0, len(data), 1024):
            self.sock.sendall(frame(b"K", data[at:at + 1024]))

    def until(self, predicate, what):
        """Reads frames until predicate(type, payload) holds for one."""
        deadline = time.monotonic() + e2e.DEADLINE
        while True:
            while len(self.data) >= 3 and len(self.data) >= 3 + struct.unpack(
                    "<H", self.data[1:3])[0]:
                size = 3 + struct.unpack("<H", self.data[1:3])[0]
                kind, payload, self.data = self.data[:1], self.data[3:size], self.data[size:]
                if kind == b"P":
                    self.shell += payload
                if predicate(kind, payload):
                    return
            self.sock.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                chunk = None
            if not chunk:
                raise AssertionError("the console never sent %s; the shell wrote %r"
                                     % (what, self.shell[-500:]))
            self.data += chunk

    def shell_wrote(self, pattern):
        """The first match of pattern in what the shell wrote, once it has come."""
        self.until(lambda kind, payload: re.search(pattern, self.shell), pattern)
        return re.search(pattern, self.shell)

    def close(self):
        self.sock.close()


class HostileClients(unittest.TestCase):
    """The console under a client or a user that means harm, spoken to on the wire itself.
    The board has one bulletin, so that the caller's key has an answer to time."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="e2e_console_")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.consoles = os.path.join(self.root, "consoles")
        self.socket = os.path.join(self.consoles, "node1")
        self.bbs, self.door_dir = e2e.make_bbs(
            self.root, {"LocalLogin": 0, "CommDriver": 0, "BaudRate": 19200},
            [("CHATSTART", b"\r\n" + CHAT_START + b"\r\n"),
             ("CHATEND", b"\r\n" + CHAT_END + b"\r\n")])
        lines = [b"notes"] * 4 + [b"BULLS\\", b"notes"] + [b"line %d" % n for n in range(7, 17)]
        with open(os.path.join(self.door_dir, "QUENDRIL.CFG"), "wb") as f:
            f.write(b"\r\n".join(lines) + b"\r\n")
        os.mkdir(os.path.join(self.door_dir, "BULLS"))
        with open(os.path.join(self.door_dir, "BULLS", "BULL1.ANS"), "wb") as f:
            f.write(BULLETIN + b"\r\n")

    def serve_a_client_then_end(self, socket_path):
        """A client that says who it is is told the door's node; then the caller's Esc ends
        the call as ever."""
        client = socket.socket(socket.AF_UNIX)
        self.addCleanup(client.close)
        client.connect(socket_path)
        client.sendall(hello(b"Q"))
        kind, info = read_frame(client)
        self.assertEqual((kind, b"node=1" in info), (b"I", True), info)
        self.caller.send(b"\x1b")
        self.assertEqual(self.door.wait(), 0)

    def start(self, **env):
        """The door headless on node 1 with its console in self.consoles, once its caller has
        the menu."""
        wiring, door_end, caller_end = e2e.socket_line()
        self.door = e2e.PipedDoor(self.door_dir, e2e.door_env(
            e2e.dos_path(self.bbs), VASKOR_CONSOLE="socket:%s/" % self.consoles,
            SHELL="/bin/sh", VASKOR_CLOCK=CLOCK, VASKOR_COM1=wiring, **env), ["-N1"],
            (door_end.fileno(),))
        door_end.close()
        self.addCleanup(AttachedConsole.stop, None, self.door)
        self.caller = e2e.Caller(caller_end)
        self.addCleanup(self.caller.close)
        self.caller.expect(MENU)

    def attach(self):
        """A client on the wire, once it has the door's screen (asking again while the door
        has yet to see the one before go)."""
        e2e.wait_for(lambda: os.path.exists(self.socket), "the console's socket")

        def attached():
            wire = Wire(self.socket)
            answers = []
            wire.until(lambda kind, payload: answers.append(kind) or kind in b"CX", "the screen")
            if answers[-1] == b"C":
                return wire
            wire.close()
            return None
        wire = e2e.wait_for(attached, "the console free to attach")
        self.addCleanup(wire.close)
        return wire

    def answer_seconds(self):
        """The seconds from the caller's key to the door's answer: bulletin 1, then back to
        the menu."""
        self.caller.drain()
        at = len(self.caller.data)
        started = time.monotonic()
        self.caller.send(b"1")
        self.caller.expect(BULLETIN, since=at)
        seconds = time.monotonic() - started
        self.caller.send(b" ")
        self.caller.expect(MENU, since=at)
        return seconds

    def test_detaching_ends_the_shell_and_everything_of_its_session(self):
        self.start()
        rows = (("a shell that ignores the hang-up",
                 "trap '' HUP; echo session-$$; exec sleep 600", rb"session-(\d+)\r\n"),
                ("a job the shell leaves behind that ignores it",
                 "(trap '' HUP; echo job-$((6*7)); exec sleep 601) & sleep 0.1; echo session-$$",
                 rb"job-42\r\n(?:.|\n)*session-(\d+)\r\n"))
        for name, command, started in rows:
            with self.subTest(name):
                wire = self.attach()
                self.caller.drain()
                at = len(self.caller.data)
                wire.keys(b"\x1bj")  # Alt+J
                wire.until(lambda kind, payload: kind == b"S", "the shell's start")
                self.caller.expect(LEFT, since=at)
                wire.keys(command.encode() + b"\r")
                session = int(wire.shell_wrote(started).group(1))
                self.addCleanup(lambda s=session: [os.kill(pid, signal.SIGKILL)
                                                   for pid in session_members(s)])
                detached = time.monotonic()
                wire.close()
                self.caller.expect(BACK, since=at)
                back = time.monotonic() - detached
                e2e.wait_for(lambda: not session_members(session), "the shell's session to end")
                answer = self.answer_seconds()
                print("%s: the door back %.1f ms after the detach, the caller's key answered "
                      "in %.1f ms after that" % (name, 1000 * back, 1000 * answer),
                      file=sys.stderr)
        self.assertIsNone(self.door.proc.poll())

    def flood(self):
        """A client attached that writes keys as fast as the socket takes them, once the door
        has let them pile up in the socket; a function that detaches it."""
        wire = self.attach()

        def write():
            try:
                while True:
                    wire.keys(b"z" * 4096)
            except OSError:
                pass
        writer = threading.Thread(target=write)
        writer.start()

        def detach():
            wire.sock.shutdown(socket.SHUT_RDWR)
            writer.join()
        self.addCleanup(detach)
        # The door reads the client no faster than it takes the keys.
        e2e.wait_for(lambda: e2e.unread_by_door(wire.sock) > 32768, "the client held back")
        return wire, detach

    def test_a_client_flooding_keys_costs_the_caller_nothing(self):
        self.start()
        quiet = self.answer_seconds()
        wire, detach = self.flood()
        flooded = max(self.answer_seconds() for _ in range(5))
        detach()

        # In the chat each of the sysop's keys shows at the caller: they come at a keyboard's
        # rate, the door's CPU stays low, and the caller's own keys are echoed at once.
        wire = self.attach()
        self.caller.drain()
        at = len(self.caller.data)
        wire.keys(b"\x1bc")  # Alt+C
        self.caller.expect(CHAT_START, since=at)
        at = len(self.caller.data)
        wire.close()
        wire, detach = self.flood()
        cpu, started = e2e.cpu_seconds(self.door.proc.pid), time.monotonic()
        since = self.caller.data.count(b"z", at)
        self.caller.until(lambda: self.caller.data.count(b"z", at) >= since + 60, "60 keys typed")
        window = time.monotonic() - started
        rate = (self.caller.data.count(b"z", at) - since) / window
        share = (e2e.cpu_seconds(self.door.proc.pid) - cpu) / window
        echo_at = len(self.caller.data)
        typed = time.monotonic()
        self.caller.send(b"Q")
        self.caller.expect(b"Q", since=echo_at)
        echoed = time.monotonic() - typed
        # The caller's Esc ends the chat while the sysop still types: the sysop's next key is
        # no part of the caller's sequence.
        self.caller.send(b"\x1b")
        self.caller.expect(CHAT_END, since=at)
        detach()
        print("under a client's flood of keys: the caller's key answered at the menu in %.1f ms "
              "at most (%.1f ms with no client) and echoed in the chat in %.1f ms; %.1f keys a "
              "second taken, the door at %.1f %% of a core"
              % (1000 * flooded, 1000 * quiet, 1000 * echoed, rate, 100 * share),
              file=sys.stderr)
        self.assertLess(rate, 45, "keys no faster than a keyboard's typematic rate")
        self.assertLess(share, 0.5, "the door is not busy with the client's keys")

    def test_a_paste_into_the_chat_arrives_whole(self):
        self.start()
        wire = self.attach()
        self.caller.drain()
        at = len(self.caller.data)
        wire.keys(b"\x1bc")  # Alt+C
        self.caller.expect(CHAT_START, since=at)
        pasted = b"a line pasted into the chat, every key of it"
        wire.keys(pasted)
        self.caller.until(lambda: pasted in SGR.sub(b"", self.caller.data[at:]),
                          "shown the whole paste")
        wire.keys(b"\x1b")
        self.caller.expect(CHAT_END, since=at)

    def test_the_socket_goes_into_the_directory_that_was_checked(self):
        # Between the door's check of its directory and its bind, another user puts a
        # directory open to everyone in its place (made certain by a stand-in for bind).
        os.mkdir(self.consoles, 0o700)
        checked = self.consoles + ".checked"
        asan = os.environ.get("ASAN_OPTIONS", "")
        self.start(LD_PRELOAD=os.path.join(e2e.BUILD, "swap_before_bind.so"),
                   QUENDRIL_SWAP_DIRECTORY=self.consoles,
                   ASAN_OPTIONS=(asan + ":" if asan else "") + "verify_asan_link_order=0")
        socket_path = os.path.join(checked, "node1")
        e2e.wait_for(lambda: os.path.exists(socket_path), "the socket in the checked directory")
        self.assertEqual(os.stat(self.consoles).st_mode & 0o777, 0o777, "the swap was made")
        self.assertEqual(os.listdir(self.consoles), [], "nothing in the other user's directory")
        self.assertEqual(os.lstat(socket_path).st_mode & 0o777, 0o600)
        # The door serves there, and its caller goes on.
        self.serve_a_client_then_end(socket_path)
        self.assertFalse(os.path.exists(socket_path), "the socket goes with the door")

    def test_connections_past_the_greeters_room_are_closed_at_once(self):
        """More connections at once than a sysop makes: four wait to say who they are, the
        fifth is closed at once (it holds nothing of the door's), and once the four are let
        go a client is served as ever."""
        self.start()
        socket_path = os.path.join(self.consoles, "node1")
        e2e.wait_for(lambda: os.path.exists(socket_path), "the console's socket")
        waiting = []
        for _ in range(4):
            sock = socket.socket(socket.AF_UNIX)
            self.addCleanup(sock.close)
            sock.connect(socket_path)
            waiting.append(sock)
        fifth = socket.socket(socket.AF_UNIX)
        self.addCleanup(fifth.close)
        fifth.connect(socket_path)
        fifth.settimeout(1)  # well within the two seconds the four may take to greet
        self.assertEqual(fifth.recv(16), b"", "the fifth connection is closed at once")
        for sock in waiting:
            self.assertTrue(closed_by_door(sock), "a client that says nothing is let go")
        self.serve_a_client_then_end(socket_path)


if __name__ == "__main__":
    unittest.main()
