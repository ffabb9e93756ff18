"""Shared by the serial end-to-end tests (tests/app/e2e_serial_*.py): a scratch copy of the
demo board set up for a remote call, the real door started with its COM port wired to a line,
and a test caller on the other end of that line."""
import os
import select
import shutil
import socket
import subprocess
import tempfile
import time

BUILD = os.environ.get("QUENDRIL_BUILD", "build")
SOURCE = os.environ.get("QUENDRIL_SOURCE", ".")
DOOR = os.path.join(BUILD, "quendril")
DROPFILE = os.path.join(BUILD, "vaskor-dropfile")
DEMO = os.path.join(SOURCE, "demo")

ESC = b"\x1b"
IAC = b"\xff"


class Board:
    """A scratch copy of the demo board: the door's current directory and PCEXPRESS. The
    door-information record is changed into a remote call on COM1."""

    def __init__(self, comm_driver=0, com_port=1, node=0):
        self.dir = tempfile.mkdtemp(prefix="quendril-serial-")
        self.node = node
        for name in os.listdir(DEMO):
            src = os.path.join(DEMO, name)
            if name == "records":
                continue
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(self.dir, name))
            else:
                shutil.copy(src, self.dir)
        self.set_door_info(LocalLogin=0, ComPort=com_port, CommDriver=comm_driver)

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

    def set_door_info(self, **changes):
        self.set_record(self.door_info_name(), "DoorInfo", changes)

    def set_bbs_config(self, **changes):
        self.set_record("EXPRESS.CF%d" % self.node, "BbsConfig", changes)

    def set_record(self, name, kind, changes):
        name = self.path(name)
        text = subprocess.run([DROPFILE, "print", name, kind], check=True,
                              stdout=subprocess.PIPE).stdout.decode("latin-1")
        lines = []
        for line in text.splitlines():
            key = line.split(" = ", 1)[0].strip() if " = " in line else None
            if key in changes:
                line = "%s = %s" % (key, changes[key])
            lines.append(line)
        source = self.path("record.txt")
        with open(source, "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([DROPFILE, "write", source, name], check=True)
        os.unlink(source)

    def env(self, **extra):
        env = dict(os.environ)
        for key in [k for k in env if k.startswith("VASKOR_")]:
            del env[key]
        env["PCEXPRESS"] = self.dir
        env["TERM"] = "xterm"
        env["VASKOR_CONSOLE"] = "none"
        env.update(extra)
        return env

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Caller:
    """The caller's end of a stream socket."""

    def __init__(self, sock, telnet=True):
        self.sock = sock
        self.telnet = telnet
        self.raw = b""  # everything received, as on the wire
        self._screen = bytearray()  # as a telnet client shows it
        self._undecoded = b""  # an IAC sequence cut by the end of a read
        self.closed = False

    @property
    def screen(self):
        return bytes(self._screen)

    def _decode(self, data):
        if not self.telnet:
            self._screen += data
            return
        data = self._undecoded + data
        self._undecoded = b""
        while data:
            at = data.find(IAC)
            if at < 0:
                self._screen += data
                return
            self._screen += data[:at]
            data = data[at:]
            need = 3 if len(data) > 1 and data[1] in (0xFB, 0xFC, 0xFD, 0xFE) else 2
            if len(data) < need:
                self._undecoded = data
                return
            if data[1] == 0xFF:
                self._screen += IAC
            data = data[need:]

    def pump(self, timeout):
        if self.closed:
            return False
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if not ready:
            return False
        try:
            data = self.sock.recv(1 << 20)
        except (ConnectionResetError, OSError):
            data = b""
        if not data:
            self.closed = True
            return False
        self.raw += data
        self._decode(data)
        return True

    def expect(self, marker, timeout=10.0, since=0):
        """Waits until marker has arrived after position since of the screen bytes; returns
        the position just past it."""
        deadline = time.monotonic() + timeout
        while True:
            at = self._screen.find(marker, since)
            if at >= 0:
                return at + len(marker)
            since = max(since, len(self._screen) - len(marker))
            left = deadline - time.monotonic()
            if left <= 0 or (not self.pump(min(left, 0.2)) and self.closed):
                raise AssertionError("never received: %r\n--- tail:\n%r"
                                     % (marker[:200], self.screen[-2000:]))

    def settle(self, quiet=0.3, limit=10.0):
        """Reads until nothing has come for quiet seconds."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline and self.pump(quiet):
            pass

    def send(self, data):
        self.sock.sendall(data)

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def full_call(board, caller, door):
    """The whole call of a caller: the menu, bulletin 3, back, Esc; returns the exit code."""
    menu = menu_bytes(board)
    end = caller.expect(menu)
    caller.send(b"3")
    caller.expect(ESC + b"[2J" + shown(board.read("BULLS/BULL3.ANS")), since=end)
    prompt_at = caller.expect(b" Press any key to resume to ", since=end)
    caller.send(b" ")
    again = caller.expect(menu, since=prompt_at)
    caller.send(b"\x1b")
    caller.expect(b"Quendril", since=again)
    return door.wait()


class Door:
    """The real door, started on a board, its standard streams on pipes."""

    def __init__(self, board, args=(), pass_fds=(), **env):
        self.proc = subprocess.Popen([DOOR] + list(args), cwd=board.dir, env=board.env(**env),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, pass_fds=pass_fds)
        self.stdout = b""
        self.stderr = b""

    def stderr_line(self, timeout=10.0):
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

    def wait(self, timeout=20.0):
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


def socket_pair_call(board, telnet=True, options="", com=1, **env):
    """The door with COM<com> on one end of a socket pair (as a BBS hands a caller over), the
    test caller on the other."""
    door_end, caller_end = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    spec = "socket:%d" % door_end.fileno() + ("" if telnet else ",raw") + options
    env["VASKOR_COM%d" % com] = spec
    door = Door(board, pass_fds=(door_end.fileno(),), **env)
    door_end.close()
    return door, Caller(caller_end, telnet)


MENU_LINES = [b"1  Welcome aboard", b"2  House rules", b"3  Tonight on the board",
              b"4  File areas", b"5  Door games", b"6  Message networks", b"7  The sysop",
              b"8  Calling hours", b"9  Board history", b"0  About Quendril"]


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


def cpu_seconds(pid):
    """User and system CPU time the process has used so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
