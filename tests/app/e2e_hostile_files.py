#!/usr/bin/env python3
"""Odd files and signals, on the real door. A FIFO, a device (zeros, random bytes, a
terminal), a directory or a socket where the board has a bulletin, the menu screen or the
configuration is taken for a missing file: the call goes on or ends exactly as without it,
and the door never waits on it. A bulletin that grows while it is shown is shown as it was
when opened. One SIGTERM ends the door in every state it can wait in (a key wait, a full
line, a long file, a delay, the sysop's shell) with exit code 143, the records written back
and the terminal given back; SIGHUP and SIGINT as well, with their own codes; the hang-up of
the caller's own terminal is carrier loss."""
import fcntl
import os
import pty
import signal
import socket
import struct
import sys
import termios
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e  # noqa: E402
from e2e import Board, TerminalDoor  # noqa: E402

MENU_LINE = b"history"  # "Board history", a menu line of the demo's configuration
RESUME = b"pc/x"  # "Press any key to resume to pc/x!"
CHOICE = b"Your choice > "
ENTER_SCREEN, LEAVE_SCREEN = b"\x1b[?1049h", b"\x1b[?1049l"
SHELL_PROMPT = b'Type "EXIT" to return to Vaskor Version 2.67'
ALT_J, SHIFT_DELETE = b"\x1bj", b"\x1b[3;2~"
OLD = 946684800  # 2000-01-01: the records' time before the call
CONFIG_NOT_FOUND = b"\\QUENDRIL.CFG not found"


def remove_any(path):
    if os.path.isdir(path) and not os.path.islink(path):
        os.rmdir(path)
    elif os.path.lexists(path):
        os.remove(path)


class SpecialFile:
    """Puts one kind of file that is no regular file under a board file's name."""

    def __init__(self, kind):
        self.kind = kind
        self.keep = []  # what must stay open while the door runs

    def make(self, path):
        remove_any(path)
        if self.kind == "FIFO":
            os.mkfifo(path)
        elif self.kind == "zeros":
            os.symlink("/dev/zero", path)
        elif self.kind == "random":
            os.symlink("/dev/urandom", path)
        elif self.kind == "terminal":
            master, slave = os.openpty()
            self.keep += [master, slave]
            os.symlink(os.ttyname(slave), path)
        elif self.kind == "directory":
            os.mkdir(path)
        elif self.kind == "socket":
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            listener.bind(path)
            listener.listen(1)
            self.keep.append(listener)

    def close(self):
        for item in self.keep:
            if isinstance(item, int):
                os.close(item)
            else:
                item.close()
        self.keep = []


KINDS = ["FIFO", "zeros", "random", "terminal", "directory", "socket"]


class SpecialFilesOnTheBoard(unittest.TestCase):
    def setUp(self):
        self.board = Board()

    def tearDown(self):
        self.board.close()

    def test_as_menu_and_bulletin_the_call_goes_on(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                special = SpecialFile(kind)
                self.addCleanup(special.close)
                special.make(self.board.path("QUENDRIL.ANS"))
                special.make(self.board.path("BULLS/BULL3.ANS"))
                door = self.board.terminal_door()
                try:
                    # The menu lines come without the menu screen, bulletin 3 is empty.
                    at = door.expect(MENU_LINE)
                    door.type(b"3")
                    at = door.expect(RESUME, since=at)
                    door.type(b" ")
                    at = door.expect(MENU_LINE, since=at)
                    door.type(b"\x1b")
                    self.assertEqual(door.wait(), 0)
                finally:
                    door.close()
                remove_any(self.board.path("QUENDRIL.ANS"))

    def test_as_configuration_the_door_ends_as_without_one(self):
        os.rename(self.board.path("QUENDRIL.CFG"), self.board.path("CFG.SAVED"))
        missing = self.board.run_piped([], VASKOR_CONSOLE="none")
        self.assertEqual(missing[1], CONFIG_NOT_FOUND)
        for kind in KINDS:
            with self.subTest(kind=kind):
                special = SpecialFile(kind)
                self.addCleanup(special.close)
                special.make(self.board.path("QUENDRIL.CFG"))
                self.assertEqual(self.board.run_piped([], VASKOR_CONSOLE="none"), missing)
                remove_any(self.board.path("QUENDRIL.CFG"))

    def test_an_intro_that_is_no_file_falls_back_to_its_own_screen(self):
        SpecialFile("FIFO").make(self.board.path("DEMO"))
        self.board.set_door_info(LocalLogin=0, ComPort=1, CommDriver=0)
        door, caller = e2e.socket_pair_call(self.board, telnet=False)
        try:
            at = caller.expect(b"Quendril shows the bulletins of this board.")
            caller.expect(CHOICE, since=at)
            caller.send(b"\x1b")
            self.assertEqual(door.wait(), 0)
        finally:
            door.kill()
            caller.close()

    def test_a_bulletin_that_grows_is_shown_as_it_was_when_opened(self):
        # The caller stops reading while the bulletin is shown, so the door is held in the
        # middle of it; the file grows meanwhile, and then the caller reads on.
        self.board.set_door_info(LocalLogin=0, ComPort=1, CommDriver=0)
        line = b"the bulletin as it was" + b"." * 56 + b"\r\n"
        self.board.write("BULLS/BULL3.ANS", b"START\r\n" + line * 50000)
        door, caller = e2e.socket_pair_call(self.board, telnet=False)
        try:
            at = caller.expect(CHOICE)
            caller.send(b"3")
            at = caller.expect(b"START", since=at)
            with open(self.board.path("BULLS/BULL3.ANS"), "ab") as bulletin:
                bulletin.write(b"GROWN\r\n" * 1000)
            at = caller.expect(b" Press any key to resume to ", since=at)
            self.assertFalse(b"GROWN" in caller.data, "the part written meanwhile was shown")
            self.assertEqual(caller.data.count(line), 50000)
            caller.send(b"\x1b")
            caller.expect(CHOICE, since=at)
            caller.send(b"\x1b")
            self.assertEqual(door.wait(), 0)
        finally:
            door.kill()
            caller.close()


def make_old(board, *names):
    for name in names:
        os.utime(board.path(name), (OLD, OLD))


def written_back(board, *names):
    return all(os.stat(board.path(name)).st_mtime > OLD + 1 for name in names)


class OneSignalEndsTheDoor(unittest.TestCase):
    """Each state: the door is brought there, signalled once, and must end with the code
    asked for, both records written back and, on a terminal, the terminal given back."""

    def setUp(self):
        self.board = Board()
        self.records = ("PCEDOOR.DA0", "EXPRESS.CF0")

    def tearDown(self):
        self.board.close()

    def check_ended(self, door, code, terminal=True, also=()):
        self.assertEqual(door.wait(also=also) if terminal else door.wait(), code)
        self.assertTrue(written_back(self.board, *self.records), "the records were written back")
        if terminal:
            self.assertGreater(door.output.rfind(LEAVE_SCREEN), door.output.rfind(ENTER_SCREEN),
                               "the terminal was given back")

    def local_door(self):
        make_old(self.board, *self.records)
        door = self.board.terminal_door(VASKOR_CLOCK="2026-12-23 10:00:00")
        self.addCleanup(door.close)
        return door

    def test_waiting_for_a_key(self):
        for signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=signum):
                door = self.local_door()
                door.expect(MENU_LINE)
                door.proc.send_signal(signum)
                self.check_ended(door, 128 + signum)

    def test_in_a_file_that_is_no_file(self):
        # Once, the door waited in the open of a FIFO and ignored the first SIGTERM.
        special = SpecialFile("FIFO")
        special.make(self.board.path("BULLS/BULL3.ANS"))
        door = self.local_door()
        door.expect(MENU_LINE)
        door.type(b"3")
        door.proc.send_signal(signal.SIGTERM)
        self.check_ended(door, 143)

    def test_showing_a_long_file(self):
        # A gigabyte (of a sparse file) is far more than can be shown before the deadline.
        bulletin = self.board.path("BULLS/BULL3.ANS")
        with open(bulletin, "wb") as f:
            f.truncate(1 << 30)
        door = self.local_door()
        door.expect(MENU_LINE)
        door.type(b"3")
        e2e.wait_for(lambda: bulletin in open_files(door.proc.pid), "the bulletin shown")
        door.proc.send_signal(signal.SIGTERM)
        self.check_ended(door, 143)

    def test_in_a_delay(self):
        # Shift+Delete sets the kill-user flag, then sweeps the speaker for two seconds of
        # delay loop: its first tone is the terminal's bell.
        door = self.local_door()
        at = door.expect(MENU_LINE)
        door.type(SHIFT_DELETE)
        door.expect(b"\x07", since=at)
        door.proc.send_signal(signal.SIGTERM)
        self.check_ended(door, 143)
        self.assertEqual(e2e.read_record(self.board.path("PCEDOOR.DA0")).get("KillUser"), "1")

    def test_on_a_full_line(self):
        self.board.set_door_info(LocalLogin=0, ComPort=1, CommDriver=0)
        self.board.write("BULLS/BULL3.ANS", b"FULL\r\n" + b"x" * 78 + b"\r\n" * 50000)
        make_old(self.board, *self.records)
        door, caller = e2e.socket_pair_call(self.board, telnet=False)
        self.addCleanup(door.kill)
        self.addCleanup(caller.close)
        at = caller.expect(CHOICE)
        caller.send(b"3")
        caller.expect(b"FULL", since=at)
        # The caller reads no more: the door fills the line and waits for room.
        door.proc.send_signal(signal.SIGTERM)
        self.check_ended(door, 143, terminal=False)

    def test_while_the_sysops_shell_runs(self):
        # At the shell's prompt, and while it runs a command on the terminal: the shell and
        # its command are hung up, the door ends.
        for signum, running in ((signal.SIGTERM, None), (signal.SIGINT, b"sleep 61")):
            with self.subTest(signal=signum, running=running):
                make_old(self.board, *self.records)
                door = ControllingTerminalDoor(self.board, SHELL="/bin/sh",
                                               VASKOR_CLOCK="2026-12-23 10:00:00")
                self.addCleanup(door.close)
                at = door.expect(MENU_LINE)
                door.type(ALT_J)
                at = door.expect(SHELL_PROMPT, since=at)
                # Ctrl-C typed in the shell is the shell's: it ends the command, not the door.
                door.type(b"sleep 60\r")
                e2e.wait_for(lambda: "sleep" in descendants(door.proc.pid), "the command")
                door.type(b"\x03")
                at = door.expect(SHELL_PROMPT, since=at)
                door.type(b"echo still-$((40+2))\r")
                at = door.expect(b"still-42", since=at)
                self.assertNotIn("sleep", descendants(door.proc.pid))
                if running:
                    door.type(running + b"\r")
                    e2e.wait_for(lambda: "sleep" in descendants(door.proc.pid), "the command")
                below = [pid for pid, _, _ in processes() if pid in tree(door.proc.pid)]
                door.proc.send_signal(signum)
                self.check_ended(door, 128 + signum)
                for pid in below:
                    e2e.wait_for(lambda: not running_process(pid), "the shell's end")
                leftovers = set(os.listdir(self.board.dir)) - set(os.listdir(e2e.DEMO))
                self.assertEqual(leftovers, set(), "the swap file has gone")


def open_files(pid):
    """The host paths of the files the process has open."""
    paths = []
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            paths.append(os.readlink("/proc/%d/fd/%s" % (pid, fd)))
        except OSError:
            continue
    return paths


class ForkedProcess:
    """What the harness needs of a process made by pty.fork."""

    def __init__(self, pid):
        self.pid = pid
        self.returncode = None

    def poll(self):
        if self.returncode is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.returncode = os.waitstatus_to_exitcode(status)
        return self.returncode

    def wait(self):
        if self.returncode is None:
            self.returncode = os.waitstatus_to_exitcode(os.waitpid(self.pid, 0)[1])
        return self.returncode

    def send_signal(self, signum):
        os.kill(self.pid, signum)


class ControllingTerminalDoor(TerminalDoor):
    """The door in a pseudo-terminal that is its controlling terminal, as a sysop's login
    runs it: Ctrl-C typed at it is a signal to the terminal's foreground programs."""

    def __init__(self, board, **env):
        environment = board.env(**env)
        pid, master = pty.fork()
        if pid == 0:
            os.chdir(board.dir)
            os.execve(e2e.DOOR, [e2e.DOOR], environment)
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.proc = ForkedProcess(pid)
        self.screen = e2e.Terminal(master)
        self.code = None


def processes():
    """(pid, parent, name) of every process, from /proc."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                head, tail = stat.read().rsplit(")", 1)
            found.append((int(entry), int(tail.split()[1]), head.split("(", 1)[1]))
        except (OSError, IndexError, ValueError):
            continue
    return found


def running_process(pid):
    """Whether the process is there and no zombie (one that has ended, not yet reaped)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def tree(ancestor):
    """{pid: name} of the processes below ancestor."""
    table = processes()
    below = {ancestor: None}
    for _ in range(8):
        for pid, ppid, name in table:
            if ppid in below and pid not in below:
                below[pid] = name
    del below[ancestor]
    return below


def descendants(ancestor):
    """The names of the processes below ancestor."""
    return list(tree(ancestor).values())


class HangUpOfTheCallersTerminal(unittest.TestCase):
    """The caller's line is the door's own terminal (standard input and output, as a BBS
    under getty starts it): that terminal hanging up is carrier loss, code 99; a SIGHUP sent
    by another program is a request to end, code 129."""

    def setUp(self):
        self.board = Board()
        self.board.set_door_info(LocalLogin=0, ComPort=1, CommDriver=0)
        make_old(self.board, "PCEDOOR.DA0", "EXPRESS.CF0")

    def tearDown(self):
        self.board.close()

    def start(self):
        env = self.board.env(VASKOR_COM1="stdio")
        pid, master = pty.fork()  # a new session, whose controlling terminal is the pty
        if pid == 0:
            os.chdir(self.board.dir)
            os.execve(e2e.DOOR, [e2e.DOOR], env)
        line = e2e.Terminal(master, "the caller's terminal")
        line.expect(CHOICE)
        return pid, line

    def ended(self, pid):
        _, status = os.waitpid(pid, 0)
        self.assertTrue(written_back(self.board, "PCEDOOR.DA0", "EXPRESS.CF0"))
        return os.waitstatus_to_exitcode(status)

    def test_the_terminal_hangs_up(self):
        pid, line = self.start()
        os.close(line.fd)
        self.assertEqual(self.ended(pid), 99)

    def test_a_hang_up_sent_by_another_program(self):
        pid, line = self.start()
        os.kill(pid, signal.SIGHUP)
        line.read_to_end()
        os.close(line.fd)
        self.assertEqual(self.ended(pid), 129)


if __name__ == "__main__":
    unittest.main()
