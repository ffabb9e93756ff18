"""Runs the real door on a scratch copy of the demo board, as the BBS or the sysop would:
with its standard output on a pipe, or in a pseudo-terminal that the sysop types into."""
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time

BUILD = os.environ.get("QUENDRIL_BUILD", "build")
SOURCE = os.environ.get("QUENDRIL_SOURCE", ".")
DOOR = os.path.join(BUILD, "quendril")
DROPFILE = os.path.join(BUILD, "vaskor-dropfile")
DEMO = os.path.join(SOURCE, "demo")

DOOR_INFO_SIZE = 1704
TIME_LEFT = 1317


class Board:
    """A scratch copy of the demo board; the door runs with it as its current directory and
    as PCEXPRESS."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="quendril-e2e-")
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

    def set_door_field(self, offset, data):
        record = bytearray(self.read("PCEDOOR.DA0"))
        record[offset:offset + len(data)] = data
        self.write("PCEDOOR.DA0", bytes(record))

    def env(self, **extra):
        env = dict(os.environ)
        for key in [k for k in env if k.startswith("VASKOR_")]:
            del env[key]
        env["PCEXPRESS"] = self.dir
        env["TERM"] = "xterm"
        env.update(extra)
        return env

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def run_piped(board, args, timeout=20, **env):
    """The door with no terminal: what it writes to its standard output, and its exit code."""
    proc = subprocess.run([DOOR] + list(args), cwd=board.dir, env=board.env(**env),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout)
    return proc.returncode, proc.stdout


class TerminalDoor:
    """The door in a pseudo-terminal of 80 by 25, the sysop's keys typed into it."""

    def __init__(self, board, args=(), **env):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.proc = subprocess.Popen([DOOR] + list(args), cwd=board.dir, env=board.env(**env),
                                     stdin=slave, stdout=slave, stderr=slave,
                                     start_new_session=True)
        os.close(slave)
        self.output = b""
        self.code = None

    def _pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        self.output += data
        return bool(data)

    def expect(self, marker, timeout=10.0, since=0):
        """Waits until the marker has been drawn after position `since` of the output."""
        deadline = time.monotonic() + timeout
        while marker not in self.output[since:]:
            left = deadline - time.monotonic()
            if left <= 0 or (not self._pump(min(left, 0.2)) and self.proc.poll() is not None
                             and not self._pump(0)):
                raise AssertionError("never drawn: %r\n--- output tail:\n%r"
                                     % (marker, self.output[-3000:]))
        return self.output.index(marker, since) + len(marker)

    def expect_words(self, text, timeout=10.0, since=0):
        """Waits for the words of a text in order. The screen is drawn as changes, so the
        spaces between words may never be sent and a word may be split where a row wraps."""
        for word in text.split():
            since = self.expect(word, timeout, since)
        return since

    def type(self, keys):
        os.write(self.master, keys)

    def wait(self, timeout=20.0):
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                self.kill()
                raise AssertionError("the door did not end\n--- output tail:\n%r"
                                     % self.output[-3000:])
            self._pump(0.1)
        while self._pump(0.05):
            pass
        self.code = self.proc.returncode
        return self.code

    def kill(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()

    def close(self):
        self.kill()
        os.close(self.master)


def differing_offsets(before, after):
    return [i for i in range(max(len(before), len(after)))
            if i >= len(before) or i >= len(after) or before[i] != after[i]]


def time_left(record):
    return struct.unpack_from("<h", record, TIME_LEFT)[0]
