"""What the end-to-end tests share: the built programs, a scratch copy of the demo board (or a
board made from text records), the real door started headless on pipes or in a pseudo-terminal
the sysop types into, the caller's end of a socket, a private tmux server whose pane is read
back, and waits that end at a deadline with a message saying what never came.

Every wait here is for a condition (a text drawn, bytes received, the process's exit), never
for a time to pass, and each has a generous deadline: a loaded machine or a sanitizer build
only makes the tests slower, not wrong. Import it from a test with
    sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
"""
import fcntl
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import termios
import time

BUILD = os.path.abspath(os.environ.get("QUENDRIL_BUILD", "build"))
SOURCE = os.path.abspath(os.environ.get("QUENDRIL_SOURCE", "."))
DOOR = os.path.join(BUILD, "quendril")
DROPFILE = os.path.join(BUILD, "vaskor-dropfile")
DEMO = os.path.join(SOURCE, "demo")

# How long a wait may last before the test fails: far longer than anything takes even on two
# loaded cores under the sanitizers, so only a real fault reaches it.
DEADLINE = 30.0

ESC = b"\x1b"
IAC = b"\xff"

# Offsets in the door-information record.
COM_PORT = 1306
TIME_LEFT = 1317
LOCAL_LOGIN = 1383
COMM_DRIVER = 1384


def wait_for(predicate, what, timeout=DEADLINE, step=0.02):
    """Polls predicate until it gives a true value, which is returned; at the deadline fails
    with what (a text, or a function giving one) in the message."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for %s" % (what() if callable(what) else what))
        time.sleep(step)


# BBS files.

def dos_path(host_dir):
    """Drive C: is the host's root, and "/" separates as well as "\\" does."""
    return host_dir + "/"


def write_record(path, lines):
    """A BBS record file made from the text form vaskor-dropfile writes: "record = Kind" and
    "Field = value" lines."""
    source = path + ".txt"
    with open(source, "w", encoding="latin-1") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([DROPFILE, "write", source, path], check=True)
    os.unlink(source)


def print_record(path, kind):
    """The text form of a record file."""
    return subprocess.run([DROPFILE, "print", path, kind], check=True,
                          stdout=subprocess.PIPE).stdout.decode("latin-1")


def read_record(path, kind="DoorInfo"):
    """The fields of a record file by name."""
    fields = {}
    for line in print_record(path, kind).splitlines():
        if " = " in line and not line.startswith("#"):
            name, value = line.split(" = ", 1)
            fields[name.strip()] = value.strip()
    return fields


def change_record(path, kind, changes):
    """Rewrites the named fields of a record file, the others as they were."""
    lines = []
    for line in print_record(path, kind).splitlines():
        key = line.split(" = ", 1)[0].strip() if " = " in line else None
        if key in changes:
            line = "%s = %s" % (key, changes[key])
        lines.append(line)
    write_record(path, lines)


def time_left(record):
    return struct.unpack_from("<h", record, TIME_LEFT)[0]


def differing_offsets(before, after):
    return [i for i in range(max(len(before), len(after)))
            if i >= len(before) or i >= len(after) or before[i] != after[i]]


def door_env(pcexpress, **extra):
    """The door's environment: none of the host's VASKOR_ settings, the board as PCEXPRESS."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("VASKOR_")}
    env["PCEXPRESS"] = pcexpress
    env["TERM"] = "xterm"
    env.update(extra)
    return env


def with_changes(env, changes):
    """env with each of changes set, or taken out where its value is None."""
    result = dict(env)
    for name, value in changes.items():
        if value is None:
            result.pop(name, None)
        else:
            result[name] = value
    return result


def has_words(text, words):
    """Whether text holds the words (any strings) in this order."""
    at = 0
    for word in words:
        at = text.find(word, at)
        if at < 0:
            return False
        at += len(word)
    return True


class Board:
    """A scratch copy of the demo board: the door runs with it as its current directory and
    as PCEXPRESS."""

    def __init__(self, prefix="quendril-e2e-", node=0):
        self.dir = tempfile.mkdtemp(prefix=prefix)
        self.node = node
        for name in os.listdir(DEMO):
            src = os.path.join(DEMO, name)
            if name == "records":
                continue
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(self.dir, name))
            else:
                shutil.copy(src, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def door_info_name(self):
        return "PCEDOOR.DA%d" % self.node

    def set_door_field(self, offset, data):
        record = bytearray(self.read(self.door_info_name()))
        record[offset:offset + len(data)] = data
        self.write(self.door_info_name(), bytes(record))

    def set_door_info(self, **changes):
        change_record(self.path(self.door_info_name()), "DoorInfo", changes)

    def set_bbs_config(self, **changes):
        change_record(self.path("EXPRESS.CF%d" % self.node), "BbsConfig", changes)

    def env(self, **extra):
        return door_env(self.dir, **extra)

    def terminal_door(self, args=(), pass_fds=(), **env):
        """The door on this board in a pseudo-terminal."""
        return TerminalDoor(self.dir, self.env(**env), args, pass_fds)

    def piped_door(self, args=(), pass_fds=(), **env):
        """The door on this board, headless, its standard streams on pipes."""
        return PipedDoor(self.dir, self.env(**env), args, pass_fds)

    def run_piped(self, args, timeout=DEADLINE, **env):
        """The door with no terminal run to its end: its exit code and standard output."""
        proc = subprocess.run([DOOR] + list(args), cwd=self.dir, env=self.env(**env),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout)
        return proc.returncode, proc.stdout

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# Reading a stream with deadlines.

class Stream:
    """One end the test reads (the sysop's terminal, the caller's socket): everything that
    came, and waits for a marker in it."""

    def __init__(self, name):
        self.name = name
        self.data = b""
        self.closed = False

    def fileno(self):
        raise NotImplementedError

    def _read(self):
        """One read of what is there: bytes, or b"" at the end."""
        raise NotImplementedError

    def _received(self, chunk):
        self.data += chunk

    def pump(self, timeout):
        """Reads what comes within timeout seconds; False when nothing came."""
        if self.closed:
            return False
        ready, _, _ = select.select([self], [], [], max(0.0, timeout))
        if not ready:
            return False
        chunk = self._read()
        if not chunk:
            self.closed = True
            return False
        self._received(chunk)
        return True

    def drain(self):
        """Reads all that is already there."""
        while self.pump(0):
            pass

    def shown(self):
        """The bytes that markers are looked for in."""
        return self.data

    def expect(self, marker, since=0, timeout=DEADLINE, also=()):
        """Waits until marker has come after position since; returns the position just past
        it. The streams in also are kept drained meanwhile (a door blocked on a full terminal
        would never get on)."""
        deadline = time.monotonic() + timeout
        while True:
            at = self.shown().find(marker, since)
            if at >= 0:
                return at + len(marker)
            since = max(since, len(self.shown()) - len(marker))
            left = deadline - time.monotonic()
            if left <= 0 or (not self.pump(min(left, 0.05)) and self.closed):
                raise AssertionError("%s never showed %r\n--- tail:\n%r"
                                     % (self.name, marker[:200], self.shown()[-2000:]))
            for other in also:
                other.drain()

    def until(self, predicate, what, timeout=DEADLINE):
        """Reads until predicate() holds."""
        deadline = time.monotonic() + timeout
        while not predicate():
            left = deadline - time.monotonic()
            if left <= 0 or (not self.pump(min(left, 0.05)) and self.closed and not predicate()):
                raise AssertionError("%s: never %s\n--- tail:\n%r"
                                     % (self.name, what, self.data[-2000:]))

    def read_to_end(self, timeout=DEADLINE):
        """Reads until the other side has closed."""
        self.until(lambda: self.closed, "closed", timeout)
        return self.data

    def expect_words(self, text, since=0, timeout=DEADLINE):
        """Waits for the words of a text in order. The sysop's screen is drawn as changes, so
        the spaces between words may never be sent and a word may be split where a row
        wraps."""
        for word in text.split():
            since = self.expect(word, since, timeout)
        return since

    def settle(self, quiet=0.3, limit=DEADLINE):
        """Reads until nothing has come for quiet seconds."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline and self.pump(quiet):
            pass


class Terminal(Stream):
    """The master side of a pseudo-terminal."""

    def __init__(self, fd, name="the sysop's terminal"):
        super().__init__(name)
        self.fd = fd

    def fileno(self):
        return self.fd

    def _read(self):
        try:
            return os.read(self.fd, 65536)
        except OSError:  # EIO: the other side has closed and all it wrote has been read
            return b""

    def type(self, keys):
        os.write(self.fd, keys)


class Caller(Stream):
    """The caller's end of a stream socket. On a telnet line the screen is what a telnet
    client shows (the commands and subnegotiations taken out, IAC IAC as one 0xFF); raw keeps
    what was on the wire."""

    def __init__(self, sock, telnet=False, name="the caller"):
        super().__init__(name)
        self.sock = sock
        self.telnet = telnet
        self._screen = bytearray()
        self._undecoded = b""  # an IAC sequence cut by the end of a read

    @property
    def raw(self):
        return self.data

    @property
    def screen(self):
        return bytes(self._screen)

    def shown(self):
        return self._screen

    def fileno(self):
        return self.sock.fileno()

    def _read(self):
        try:
            return self.sock.recv(1 << 20)
        except OSError:  # reset: the line is gone
            return b""

    def _received(self, chunk):
        self.data += chunk
        if not self.telnet:
            self._screen += chunk
            return
        chunk = self._undecoded + chunk
        self._undecoded = b""
        while chunk:
            at = chunk.find(IAC)
            if at < 0:
                self._screen += chunk
                return
            self._screen += chunk[:at]
            chunk = chunk[at:]
            if len(chunk) > 1 and chunk[1] == 0xFA:  # a subnegotiation, up to IAC SE
                end = chunk.find(IAC + b"\xf0", 2)
                if end < 0:
                    self._undecoded = chunk
                    return
                chunk = chunk[end + 2:]
                continue
            need = 3 if len(chunk) > 1 and chunk[1] in (0xFB, 0xFC, 0xFD, 0xFE) else 2
            if len(chunk) < need:
                self._undecoded = chunk
                return
            if chunk[1] == 0xFF:
                self._screen += IAC
            chunk = chunk[need:]

    def send(self, data):
        self.sock.sendall(data)

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def socket_line(telnet=False, options="", term=None):
    """A socket pair as a BBS hands a caller over: the VASKOR_COMn value naming the door's
    end (with term=<term> when given), that end (to pass to the door and close once it runs)
    and the caller's end."""
    door_end, caller_end = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    wiring = "socket:%d" % door_end.fileno() + ("" if telnet else ",raw") + options
    if term:
        wiring += ",term=" + term
    return wiring, door_end, caller_end


# The door's process.

class PipedDoor:
    """The real door with its standard streams on pipes, as a BBS runs it headless."""

    def __init__(self, cwd, env, args=(), pass_fds=()):
        self.proc = subprocess.Popen([DOOR] + list(args), cwd=cwd, env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, pass_fds=pass_fds)
        self.stdout = b""
        self.stderr = b""

    def stderr_line(self, timeout=DEADLINE):
        """The next line the door writes to its standard error."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.stderr:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.proc.stderr], [], [], max(0, left))
            if not ready:
                raise AssertionError("no line on standard error: %r" % self.stderr)
            data = os.read(self.proc.stderr.fileno(), 4096)
            if not data:
                raise AssertionError("standard error closed: %r" % self.stderr)
            self.stderr += data
        line, self.stderr = self.stderr.split(b"\n", 1)
        return line.decode()

    def wait(self, timeout=DEADLINE):
        """The exit code, once the door has ended; what it wrote is kept."""
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
            raise AssertionError("the door did not end; stdout %r stderr %r" % (out, err))
        self.stdout += out
        self.stderr += err
        return self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class TerminalDoor:
    """The real door in a pseudo-terminal of 80 by 25, as a sysop's console runs it; the
    sysop's keys are typed into it and its screen is read from `screen`. Its standard error
    is the terminal too, unless stderr names another file (a BBS's log)."""

    def __init__(self, cwd, env, args=(), pass_fds=(), stderr=None):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.proc = subprocess.Popen([DOOR] + list(args), cwd=cwd, env=env, stdin=slave,
                                     stdout=slave, stderr=slave if stderr is None else stderr,
                                     start_new_session=True, pass_fds=pass_fds)
        os.close(slave)
        self.screen = Terminal(master)
        self.code = None

    @property
    def output(self):
        return self.screen.data

    def expect(self, marker, since=0, timeout=DEADLINE, also=()):
        return self.screen.expect(marker, since, timeout, also)

    def expect_words(self, text, since=0, timeout=DEADLINE):
        return self.screen.expect_words(text, since, timeout)

    def type(self, keys):
        self.screen.type(keys)

    def wait(self, timeout=DEADLINE, also=()):
        """The exit code, once the door has ended and all it drew has been read; the streams
        in also are kept drained meanwhile."""
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                self.kill()
                raise AssertionError("the door did not end\n--- screen tail:\n%r"
                                     % self.output[-3000:])
            self.screen.pump(0.05)
            for other in also:
                other.drain()
        # The door has closed its end: what it drew before is still there to read.
        while self.screen.pump(1.0):
            pass
        for other in also:
            other.drain()
        self.code = self.proc.returncode
        return self.code

    def kill(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()

    def close(self):
        self.kill()
        os.close(self.screen.fd)


def unread_by_door(sock):
    """Bytes the caller has sent that the door has not read yet."""
    return struct.unpack("i", fcntl.ioctl(sock.fileno(), termios.TIOCOUTQ, b"\0" * 4))[0]


def cpu_seconds(pid):
    """User and system CPU time the process has used so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def clock_minutes(real_seconds, rate=60, start_second=59):
    """The most minutes that turn on a door's clock started start_second seconds into a minute
    and running rate times as fast, in real_seconds of real time."""
    return int((start_second + real_seconds * rate) // 60)


# A terminal in tmux.

class Tmux:
    """A private tmux server (its own socket, no configuration) with one session of the given
    size running command; the pane's screen is read back."""

    def __init__(self, command, width=80, height=25, prefix="quendril-e2e", remain=False):
        # The server's socket lies in a directory made for it alone, so no other server (an
        # earlier one of this test still shutting down, another test's) can answer to its name.
        self.dir = tempfile.mkdtemp(prefix=prefix + "-tmux-")
        self.name = os.path.join(self.dir, "socket")
        options = ["set-option", "-g", "remain-on-exit", "on", ";"] if remain else []
        # The pane stays when the program ends if remain is set, so its last screen can still
        # be read.
        self.run("start-server", ";", *options,
                 "new-session", "-d", "-s", "main", "-x", str(width), "-y", str(height), command)
        self.server = int(self.run("display-message", "-p", "#{pid}"))

    def run(self, *args, check=True):
        result = subprocess.run(["tmux", "-S", self.name, "-f", "/dev/null"] + list(args),
                                capture_output=True)
        if check and result.returncode != 0:
            raise AssertionError("tmux %s: %s" % (" ".join(args), result.stderr.decode()))
        return result.stdout.decode("utf-8", "replace")

    def capture(self, colours=False):
        return self.run("capture-pane", "-p", "-t", "main", *(["-e"] if colours else []))

    def rows(self):
        return self.capture().split("\n")

    def row(self, n):
        """Row n of the pane, from 1."""
        rows = self.rows()
        return rows[n - 1] if len(rows) >= n else ""

    def cursor(self):
        x, y = self.run("display-message", "-p", "-t", "main",
                        "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def keys(self, *keys):
        """Keys by their tmux names, each sent as the terminal sends it, one after another."""
        self.run("send-keys", "-t", "main", *keys)

    def literal(self, text):
        self.run("send-keys", "-t", "main", "-l", text)

    def wait_for(self, predicate, what, timeout=DEADLINE):
        """Waits until predicate holds for the pane's text (a string: until it is shown)."""
        if isinstance(predicate, str):
            text = predicate
            predicate = lambda screen: text in screen  # noqa: E731
            what = what or "%r" % text
        def shown():
            screen = self.capture()
            return screen if predicate(screen) else None
        return wait_for(shown, lambda: "%s\n--- pane:\n%s" % (what, self.capture()), timeout)

    def close(self):
        """Ends the server and waits until it has gone: kill-server returns before it has, and
        the socket file outlives it."""
        self.run("kill-server", check=False)
        wait_for(lambda: not process_alive(self.server), "the tmux server to end")
        shutil.rmtree(self.dir, ignore_errors=True)


def process_alive(pid):
    """Whether a process runs (a zombie no longer does: its reaper may be slow to collect it)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


# A board made from text records, for the sysop's tests.

SYSOP_CALLER = {"UserName": "Test Caller", "UserLocation": "Testville", "SecurityLevel": 50,
                "TimeLeft": 60, "PageLength": 24, "AnsiGraphics": 1, "ComPort": 1,
                "NodeNumber": 1}


def make_bbs(root, door_info, files=()):
    """A BBS directory root/bbs with node 1's door information (SYSOP_CALLER changed by
    door_info) and configuration ("Test BBS", its display files in bbs/), the display files
    given as (name, bytes), and a door directory root/door whose configuration has 16 plain
    lines. Returns the two directories."""
    bbs = os.path.join(root, "bbs")
    door = os.path.join(root, "door")
    os.makedirs(bbs)
    os.makedirs(door)
    fields = dict(SYSOP_CALLER, **door_info)
    write_record(os.path.join(bbs, "PCEDOOR.DA1"),
                 ["record = DoorInfo"] + ["%s = %s" % item for item in fields.items()])
    write_record(os.path.join(bbs, "EXPRESS.CF1"),
                 ["record = BbsConfig", "BoardName = Test BBS", "DisplayFileDir = " + dos_path(bbs)])
    for name, data in files:
        with open(os.path.join(bbs, name), "wb") as f:
            f.write(data)
    with open(os.path.join(door, "QUENDRIL.CFG"), "wb") as f:
        f.write(b"".join(b"line %d\r\n" % i for i in range(1, 17)))
    return bbs, door


# A remote call on the demo board, byte for byte.

def remote_board(comm_driver=0, com_port=1):
    """A scratch demo board whose door information asks for a remote call on COM1."""
    board = Board(prefix="quendril-serial-")
    board.set_door_info(LocalLogin=0, ComPort=com_port, CommDriver=comm_driver)
    return board


def socket_pair_call(board, telnet=True, options="", com=1, term="ansi-bbs", **env):
    """The door, headless, with COM<com> on one end of a socket pair (as a BBS hands a caller
    over), the test caller on the other. The caller's terminal is ANSI-BBS, which gets the
    kit's bytes exactly, as the byte-for-byte helpers below foretell them; term=None leaves
    the line's own default, and options may choose another."""
    if "term=" in options:
        term = None
    wiring, door_end, caller_end = socket_line(telnet, options, term)
    env["VASKOR_COM%d" % com] = wiring
    env.setdefault("VASKOR_CONSOLE", "none")
    door = board.piped_door(pass_fds=(door_end.fileno(),), **env)
    door_end.close()
    return door, Caller(caller_end, telnet)


def homed(data):
    """The kit's bytes as the ANSI profile sends them: every clear screen followed by a cursor
    home."""
    return data.replace(ESC + b"[2J", ESC + b"[2J" + ESC + b"[H")


def full_call(board, caller, door, profile=lambda data: data):
    """The whole call of a caller: the menu, bulletin 3, back, Esc; returns the exit code. The
    caller gets the kit's bytes, as the terminal profile makes them (homed for ANSI)."""
    menu = profile(menu_bytes(board))
    end = caller.expect(menu)
    caller.send(b"3")
    caller.expect(profile(ESC + b"[2J" + shown(board.read("BULLS/BULL3.ANS"))), since=end)
    prompt_at = caller.expect(b" Press any key to resume to ", since=end)
    caller.send(b" ")
    again = caller.expect(menu, since=prompt_at)
    caller.send(b"\x1b")
    caller.expect(b"Quendril", since=again)
    return door.wait()


MENU_LINES = [b"1  Welcome aboard", b"2  House rules", b"3  Tonight on the board",
              b"4  File areas", b"5  Door games", b"6  Message networks", b"7  The sysop",
              b"8  Calling hours", b"9  Board history", b"0  About Quendril"]


# A bulletin long enough (1.6 MB, 40000 lines in turning colours) that a caller who stops
# reading holds the door up in the middle of it.
LONG_BULLETIN = b"".join(b"\x1b[0;3%dmline %06d of the long bulletin\r\n" % (i % 8, i)
                         for i in range(40000))


def plain_config(board):
    """A configuration whose menu lines hold no codes, so the caller's bytes can be foretold."""
    lines = [b"notes"] * 4 + [b"BULLS\\", b"notes"] + MENU_LINES
    board.write("QUENDRIL.CFG", b"\r\n".join(lines) + b"\r\n")


def shown(data):
    """A screen file as the door sends it: each character as it is, every line end (a CR,
    with an LF straight after it skipped) and the end of the text sent as CR LF, nothing from
    a Ctrl-Z on."""
    data = data.split(b"\x1a", 1)[0]
    out = bytearray()
    i = 0
    while i < len(data):
        out += data[i:i + 1]
        i += 1
        if i >= len(data) or data[i] == 13:
            if i < len(data):
                i += 1
                if i < len(data) and data[i] == 10:
                    i += 1
            out += b"\r\n"
    return bytes(out)


def menu_bytes(board):
    """What the caller receives for one menu pass (with plain_config): clear screen, the menu
    file, the ten menu lines at column 30 of rows 9 to 18 in colour 3 (ESC [0;36m), and the
    cursor parked at column 69 of row 18 in colour 5."""
    out = ESC + b"[2J" + shown(board.read("QUENDRIL.ANS"))
    for k, text in enumerate(MENU_LINES, start=7):
        out += ESC + b"[%d;30H" % (k + 2) + ESC + b"[0;36m" + text
    return out + ESC + b"[18;69H" + ESC + b"[0;35m"
