"""quendril-launch, run as a BBS server runs a door: with a DOOR32.SYS naming the telnet
socket it left open, or a DOOR.SYS or DORINFO1.DEF naming a serial port whose device the
sysop gives. The
door it starts serves the caller byte for byte as a door started from the kit's own records
with the same values does; the records, the line, the directory and the environment it
gives the door are as the drop file says (seen by a stand-in door that reports them); the
door's exit code comes back unchanged, a DOOR.SYS gets the time left back, and the call's
directory is gone afterwards. Bad drop files end the launcher with a message and no door."""
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e as s  # noqa: E402

LAUNCHER = os.path.join(s.BUILD, "quendril-launch")
LAUNCH_FAILED = 3
CLOCK = {"VASKOR_CLOCK": "2026-12-23T10:00:05"}

# The caller the drop files describe, and the kit's records with the same values (what a
# sysop would write for the call with vaskor-dropfile).
DOOR32 = ["2", "{handle}", "38400", "Mystic 1.12", "7", "John Smith", "JS", "30", "45", "1", "12"]
DOOR32_RECORDS = {
    "DoorInfo": {"UserName": "John Smith", "SecurityLevel": 30, "TimeLeft": 45,
                 "DailyTimeLimit": 45, "PageLength": 24, "RatioType": 3, "AnsiGraphics": 1,
                 "NodeNumber": 12, "BaudRate": 38400, "LockedRate": 38400, "ComPort": 1,
                 "LocalLogin": 0},
    "BbsConfig": {"BoardName": "Mystic 1.12", "SysopName": "Sysop",
                  "ColourSequence1": r"\x1B[0;37m", "ColourSequence2": r"\x1B[0;1;34m",
                  "ColourSequence3": r"\x1B[0;1;37m", "ColourSequence4": r"\x1B[0;34m",
                  "SysopChatColour": r"\x1B[0;1;33m", "UserChatColour": r"\x1B[0;1;36m"},
}
DOOR_SYS = {1: "COM2:", 2: "19200", 3: "8", 4: "14", 5: "57600", 10: "Ada Rowe",
            11: "Harrow Bay", 12: "555-0100", 15: "110", 16: "321", 17: "03/14/26",
            18: "7560", 19: "126", 20: "GR", 21: "23", 24: "1", 28: "12", 29: "57", 31: "999",
            32: "07/19/71", 35: "Alma Brandt", 36: "Stud", 45: "21:14", 48: "2", 49: "4",
            50: "Runs the door games", 52: "42"}
DORINFO = ["Harrow Bay BBS", "Alma", "Brandt", "COM0", "0 BAUD", "0", "Ada", "Rowe",
           "Harrow Bay", "1", "110", "126", "-1"]
DORINFO_RECORDS = {
    "DoorInfo": {"UserName": "Ada Rowe", "UserLocation": "Harrow Bay", "SecurityLevel": 110,
                 "TimeLeft": 126, "DailyTimeLimit": 126, "PageLength": 24, "RatioType": 3,
                 "AnsiGraphics": 1, "NodeNumber": 10, "ComPort": 1, "LocalLogin": 1},
    "BbsConfig": dict(DOOR32_RECORDS["BbsConfig"], BoardName="Harrow Bay BBS",
                      SysopName="Alma Brandt"),
}
DOOR_SYS_RECORDS = {
    "DoorInfo": {"UserName": "Ada Rowe", "UserLocation": "Harrow Bay",
                 "PhoneNumber": "555-0100", "LastCallTime": "21:14", "LastCallDate": "03/14/26",
                 "BirthDate": "07/19/71", "MessagesPosted": 42, "SecurityLevel": 110,
                 "LastConference": 1, "TimesCalled": 321, "Uploads": 12, "Downloads": 57,
                 "RatioType": 3, "PageLength": 23, "DailyTimeLimit": 126,
                 "DownloadBytesPerDay": 999 * 1024, "UploadBytes": 2048, "DownloadBytes": 4096,
                 "SysopComment": "Runs the door games", "ComPort": 1, "BaudRate": 19200,
                 "LockedRate": 57600, "CurrentConference": 1, "NodeNumber": 14,
                 "TimeLeft": 126, "AnsiGraphics": 1, "LocalLogin": 0},
    "BbsConfig": dict(DOOR32_RECORDS["BbsConfig"], BoardName="BBS", SysopName="Alma Brandt"),
}

# A door that reports what it was given: its arguments, directory and settings, and a copy
# of the BBS home directory PCEXPRESS names (with each file's mode); it may wait for a file
# the test makes, change the time left in the record, as the door's clock would, and ends
# with the exit code it is told.
STUB = r"""#!%s
import json, os, shutil, struct, sys, time
out = os.environ["STUB_OUT"]
pcexpress = os.environ["PCEXPRESS"]
if len(pcexpress) == 3:
    home = os.environ["VASKOR_DRIVE_" + pcexpress[0]]
else:
    home = pcexpress[2:].replace("\\", "/").rstrip("/")
shutil.copytree(home, os.path.join(out, "home"))
report = {"argv": sys.argv[1:], "cwd": os.getcwd(), "home": home, "pid": os.getpid(),
          "mode": os.stat(home).st_mode & 0o7777,
          "modes": {name: os.stat(os.path.join(home, name)).st_mode & 0o7777
                    for name in os.listdir(home)},
          "env": {k: v for k, v in os.environ.items() if k.startswith(("VASKOR_", "PCEXPRESS"))}}
# Written whole under another name first: the test may be waiting for it to appear.
with open(os.path.join(out, "report.part"), "w") as f:
    json.dump(report, f)
os.replace(os.path.join(out, "report.part"), os.path.join(out, "report.json"))
while "STUB_WAIT" in os.environ and not os.path.exists(os.environ["STUB_WAIT"]):
    time.sleep(0.02)  # until the test lets the door end
if "STUB_TIME_LEFT" in os.environ:
    with open(os.path.join(home, "PCEDOOR.DA1"), "r+b") as f:
        f.seek(1317)
        f.write(struct.pack("<h", int(os.environ["STUB_TIME_LEFT"])))
if "STUB_RECORD_SIZE" in os.environ:
    os.truncate(os.path.join(home, "PCEDOOR.DA1"), int(os.environ["STUB_RECORD_SIZE"]))
if "STUB_SIGNAL" in os.environ:
    os.kill(os.getpid(), int(os.environ["STUB_SIGNAL"]))
sys.exit(int(os.environ.get("STUB_EXIT", "0")))
""" % sys.executable


def read(path):
    with open(path, "rb") as f:
        return f.read()


def drop_text(lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def door32(handle, **changes):
    """DOOR32.SYS lines by number, changed where given (line=None drops it and those after)."""
    lines = [line.format(handle=handle) for line in DOOR32]
    for number, value in changes.items():
        lines[int(number[1:]) - 1] = value
    return drop_text(lines)


def door_sys(**changes):
    values = dict(DOOR_SYS)
    values.update({int(number[1:]): value for number, value in changes.items()})
    return drop_text([values.get(n, "x") for n in range(1, 53)])


def launcher_env(**extra):
    """The launcher's environment: none of the host's VASKOR_ settings or PCEXPRESS."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("VASKOR_") and k != "PCEXPRESS"}
    env.update({"TERM": "xterm", "VASKOR_CONSOLE": "none"}, **CLOCK)
    env.update(extra)
    return env


def record_lines(records):
    """The records' text form, one kind at a time."""
    return {kind: ["record = " + kind] + ["%s = %s" % item for item in fields.items()]
            for kind, fields in records.items()}


def whole_call(caller):
    """The caller reads bulletin 3, comes back to the menu and leaves with Esc; everything the
    door sent, once it has closed the line (the caller's end is then closed too)."""
    at = caller.expect(b"Your choice > ")
    caller.send(b"3")
    at = caller.expect(b" Press any key to resume to ", since=at)
    caller.send(b" ")
    at = caller.expect(b"Your choice > ", since=at)
    caller.send(s.ESC)
    caller.expect(b"by the Quendril team", since=at)
    data = caller.read_to_end()
    caller.close()
    return data


class LauncherCase(unittest.TestCase):
    """A scratch directory, the demo board's copy as the door directory, the launcher's work
    directory, and the stand-in door."""

    def setUp(self):
        # Short: the call's directory in it must have a DOS name the door reaches on C:.
        self.tmp = tempfile.mkdtemp(prefix="ql-e2e-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.board = s.Board(prefix="quendril-launch-board-")
        self.addCleanup(self.board.close)
        self.work = self.path("work")
        # Only this user's, whatever the umask (Debian 13 gives a user with a group of his
        # own 002): the launcher refuses a work directory others may write to.
        os.mkdir(self.work, 0o700)

    def path(self, *names):
        return os.path.join(self.tmp, *names)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def launch(self, drop, args=(), pass_fds=(), switches=(), **env):
        """The launcher started on drop, the door directory the demo board's copy."""
        command = ([LAUNCHER, "--dir", self.board.dir, "--work-dir", self.work] + list(args) +
                   [drop] + (["--"] + list(switches) if switches else []))
        return subprocess.Popen(command, env=launcher_env(**env), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, pass_fds=pass_fds)

    def run_launcher(self, drop, args=(), pass_fds=(), switches=(), **env):
        """The launcher run to its end: its exit code and standard error."""
        proc = self.launch(drop, args, pass_fds, switches, **env)
        out, err = proc.communicate(timeout=s.DEADLINE)
        return proc.returncode, err.decode()

    def stub(self, **env):
        """The stand-in door, and the environment that makes the launcher use it."""
        path = self.write("stub-door", STUB.encode())
        os.chmod(path, 0o755)
        out = self.path("stub-out")
        shutil.rmtree(out, True)  # what an earlier run reported
        os.makedirs(out)
        env.update(STUB_OUT=out)
        return ["--door", path], env

    def stub_report(self):
        with open(self.path("stub-out", "report.json")) as f:
            return json.load(f)

    def assert_records(self, records, names=("PCEDOOR.DA1", "EXPRESS.CF1", "CONFER.CFG")):
        """The door was given, byte for byte, the kit's records with these values."""
        home = self.kit_records(records)
        for name in names:
            self.assertEqual(read(self.path("stub-out", "home", name)),
                             read(os.path.join(home, name)), name)

    def assert_no_call_directory(self):
        self.assertEqual(os.listdir(self.work), [])

    def kit_records(self, records):
        """A BBS home directory with the kit's own records for node 1."""
        home = tempfile.mkdtemp(prefix="kit-home-", dir=self.tmp)
        lines = record_lines(records)
        s.write_record(os.path.join(home, "PCEDOOR.DA1"), lines["DoorInfo"])
        s.write_record(os.path.join(home, "EXPRESS.CF1"), lines["BbsConfig"])
        s.write_record(os.path.join(home, "CONFER.CFG"),
                       ["record = Conference", "ConferenceName = Main Board"])
        return home

    def direct_door(self, home, wiring, pass_fds):
        """The door started from the kit's records as a PC-Express BBS starts it."""
        env = launcher_env(PCEXPRESS=home + "/", VASKOR_COM1=wiring)
        return subprocess.Popen([s.DOOR, "-N1"], cwd=self.board.dir, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, pass_fds=pass_fds)


class Launcher(LauncherCase):
    # A door started from a drop file, against one started from the kit's records.

    def test_door32_telnet_call_byte_for_byte(self):
        home = self.kit_records(DOOR32_RECORDS)
        wiring, door_end, caller_end = s.socket_line(telnet=True)
        direct = self.direct_door(home, wiring, [door_end.fileno()])
        door_end.close()
        expected = whole_call(s.Caller(caller_end, telnet=True))
        out, err = direct.communicate(timeout=s.DEADLINE)
        self.assertEqual(direct.returncode, 0, err)

        wiring, door_end, caller_end = s.socket_line(telnet=True)
        drop = self.write("DOOR32.SYS", door32(door_end.fileno()))
        proc = self.launch(drop, pass_fds=[door_end.fileno()])
        door_end.close()
        got = whole_call(s.Caller(caller_end, telnet=True))
        out, err = proc.communicate(timeout=s.DEADLINE)
        self.assertEqual(proc.returncode, 0, err)
        self.assertIn(b"The sysop, Sysop", expected)
        self.assertEqual(got, expected)
        self.assert_no_call_directory()

    def test_door_sys_serial_call_byte_for_byte(self):
        """A pseudo-terminal stands in for the serial device and the caller's end of it."""
        home = self.kit_records(DOOR_SYS_RECORDS)
        received = []
        for start in ("direct", "launched"):
            master, slave = os.openpty()
            device = os.ttyname(slave)
            if start == "direct":
                door = self.direct_door(home, "tty:" + device, ())
            else:
                drop = self.write("DOOR.SYS", door_sys())
                door = self.launch(drop, ["--tty", device])
            caller = s.Terminal(master, "the caller on " + start)
            code, err = whole_call_on_terminal(caller, door)
            self.assertEqual(code, 0, err)
            received.append(caller.data)
            os.close(slave)
            os.close(master)
        self.assertIn(b"The sysop, Alma Brandt", received[0])
        self.assertEqual(received[1], received[0])
        self.assert_no_call_directory()

    # What the door is given.

    def test_telnet_call_as_the_door_gets_it(self):
        args, env = self.stub(STUB_EXIT="42")
        wiring, door_end, caller_end = s.socket_line()
        self.addCleanup(caller_end.close)
        drop = self.write("door32.sys", door32(door_end.fileno()))
        code, err = self.run_launcher(
            drop, args + ["--line-option", "profile=ansi-bbs", "--line-option", "raw"],
            [door_end.fileno()], ["-Q"], VASKOR_COM2="stdio", PCEXPRESS="C:\\elsewhere\\", **env)
        self.assertEqual(code, 42, err)
        report = self.stub_report()
        self.assertEqual(report["argv"], ["-N1", "-Q"])
        self.assertEqual(report["cwd"], self.board.dir)
        self.assertEqual(report["mode"], 0o700)
        self.assertEqual(set(report["modes"].values()), {0o600}, report["modes"])
        self.assertTrue(os.path.basename(report["home"]).startswith("quendril-node12-"))
        self.assertEqual(report["env"]["PCEXPRESS"],
                         "C:" + report["home"].replace("/", "\\") + "\\")
        self.assertEqual(report["env"]["VASKOR_COM1"],
                         "socket:%d,profile=ansi-bbs,raw" % door_end.fileno())
        self.assertNotIn("VASKOR_COM2", report["env"])
        self.assertEqual(report["env"]["VASKOR_CONSOLE"], "none")
        self.assert_records(DOOR32_RECORDS)
        self.assertEqual(sorted(os.listdir(self.path("stub-out", "home"))),
                         ["CONFER.CFG", "EXPRESS.CF1", "PCEDOOR.DA1"])
        self.assert_no_call_directory()
        door_end.close()

    def test_local_call_and_the_alias(self):
        args, env = self.stub()
        drop = self.write("DOOR32.SYS", door32(0, l1="0", l10="0"))
        code, err = self.run_launcher(drop, args + ["--alias", "--board", "Harrow Bay BBS"], **env)
        self.assertEqual(code, 0, err)
        self.assertNotIn("VASKOR_COM1", self.stub_report()["env"])
        self.assert_records({
            "DoorInfo": dict(DOOR32_RECORDS["DoorInfo"], UserName="JS", LocalLogin=1,
                             AnsiGraphics=0),
            "BbsConfig": dict(DOOR32_RECORDS["BbsConfig"], BoardName="Harrow Bay BBS")})

    def test_door_sys_time_left_and_the_boards_own_files(self):
        bbs = self.path("bbs")
        os.mkdir(bbs)
        for name in ("CONFER.CFG", "BBS.DAT"):
            shutil.copy(os.path.join(s.DEMO, name), os.path.join(bbs, name.lower()))
        args, env = self.stub(STUB_TIME_LEFT="120")
        before = door_sys(l18=" 7560", l1="COM0:")
        drop = self.write("DOOR.SYS", before)
        code, err = self.run_launcher(drop, args + ["--bbs-dir", bbs], **env)
        self.assertEqual(code, 0, err)
        self.assert_records({"DoorInfo": dict(DOOR_SYS_RECORDS["DoorInfo"], LocalLogin=1),
                             "BbsConfig": DOOR_SYS_RECORDS["BbsConfig"]},
                            ("PCEDOOR.DA1", "EXPRESS.CF1"))
        for name in ("CONFER.CFG", "BBS.DAT"):
            self.assertEqual(read(self.path("stub-out", "home", name)),
                             read(os.path.join(s.DEMO, name)), name)
        # Six minutes used: lines 18 and 19 say so, every other byte as it was.
        with open(drop, "rb") as f:
            after = f.read()
        lines = before.split(b"\r\n")
        lines[17], lines[18] = b"7200", b"120"
        self.assertEqual(after, b"\r\n".join(lines))

    def test_a_door_that_went_wrong_is_noted_and_the_time_stays(self):
        """A door ended by a signal, or one that left its record short: the sysop is told, and
        the drop file keeps the time it had."""
        cases = [
            ({"STUB_SIGNAL": "9"}, 128 + 9, "the door was ended by signal 9"),
            ({"STUB_TIME_LEFT": "120", "STUB_RECORD_SIZE": "1400"}, 0,
             "the door left no whole PCEDOOR.DA1"),
        ]
        for changes, exit_code, note in cases:
            with self.subTest(note=note):
                args, env = self.stub(**changes)
                before = door_sys(l18=" 7560", l1="COM0:")
                drop = self.write("DOOR.SYS", before)
                code, err = self.run_launcher(drop, args, **env)
                self.assertEqual(code, exit_code, err)
                self.assertIn(note, err)
                self.assertEqual(read(drop), before)

    def test_dorinfo_local_and_serial_calls_keep_the_file_as_it_was(self):
        """DORINFOA.DEF is node 10's; the minutes the door leaves are not written back."""
        args, env = self.stub(STUB_TIME_LEFT="120")
        before = drop_text(DORINFO)
        drop = self.write("DORINFOA.DEF", before)
        code, err = self.run_launcher(drop, args, **env)
        self.assertEqual(code, 0, err)
        self.assert_records(DORINFO_RECORDS)
        self.assertNotIn("VASKOR_COM1", self.stub_report()["env"])
        self.assertEqual(read(drop), before)
        # A caller on COM2 at 38400, under another name: node 1, the line on the device given.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        remote = list(DORINFO)
        remote[3:5] = ["COM2", "38400 BAUD,N,8,1"]
        drop = self.write("drop.def", drop_text(remote))
        args, env = self.stub()
        code, err = self.run_launcher(
            drop, args + ["--format=dorinfo1.def", "--tty", os.ttyname(slave)], **env)
        self.assertEqual(code, 0, err)
        self.assert_records({"DoorInfo": dict(DORINFO_RECORDS["DoorInfo"], NodeNumber=1,
                                              LocalLogin=0, BaudRate=38400, LockedRate=38400),
                             "BbsConfig": DORINFO_RECORDS["BbsConfig"]})
        self.assertEqual(self.stub_report()["env"]["VASKOR_COM1"], "tty:" + os.ttyname(slave))
        self.assert_no_call_directory()

    def test_a_long_directory_gets_a_drive_of_its_own(self):
        # "C:" + the directory + "\PCEDOOR.DA1" would pass 79 characters.
        self.work = os.path.join(self.tmp, "w" * max(1, 80 - len(self.tmp)))
        os.mkdir(self.work, 0o700)
        args, env = self.stub()
        drop = self.write("DOOR32.SYS", door32(0, l1="0"))
        code, err = self.run_launcher(drop, args, VASKOR_DRIVE_D="/srv", **env)
        self.assertEqual(code, 0, err)
        report = self.stub_report()
        self.assertEqual(report["env"]["PCEXPRESS"], "E:\\")
        self.assertEqual(report["env"]["VASKOR_DRIVE_E"], report["home"])
        self.assertEqual(report["env"]["VASKOR_DRIVE_D"], "/srv")
        # The real door finds its records there: a remote call, the caller sees the menu.
        wiring, door_end, caller_end = s.socket_line(telnet=True)
        drop = self.write("DOOR32.SYS", door32(door_end.fileno()))
        proc = self.launch(drop, pass_fds=[door_end.fileno()])
        door_end.close()
        whole_call(s.Caller(caller_end, telnet=True))
        out, err = proc.communicate(timeout=s.DEADLINE)
        self.assertEqual(proc.returncode, 0, err)
        self.assert_no_call_directory()

    # How the door's end comes back.

    def test_exit_codes_carrier_and_a_server_ending_the_call(self):
        wiring, door_end, caller_end = s.socket_line(telnet=True)
        drop = self.write("DOOR32.SYS", door32(door_end.fileno()))
        proc = self.launch(drop, pass_fds=[door_end.fileno()])
        door_end.close()
        caller = s.Caller(caller_end, telnet=True)
        caller.expect(b"Your choice > ")
        caller.close()  # the caller hangs up
        out, err = proc.communicate(timeout=s.DEADLINE)
        self.assertEqual(proc.returncode, 99, err)

        wiring, door_end, caller_end = s.socket_line(telnet=True)
        drop = self.write("DOOR32.SYS", door32(door_end.fileno()))
        proc = self.launch(drop, pass_fds=[door_end.fileno()])
        door_end.close()
        caller = s.Caller(caller_end, telnet=True)
        self.addCleanup(caller.close)
        caller.expect(b"Your choice > ")
        proc.send_signal(signal.SIGTERM)  # passed on: the door ends through its exit steps
        out, err = proc.communicate(timeout=s.DEADLINE)
        self.assertEqual(proc.returncode, 128 + signal.SIGTERM, err)
        self.assert_no_call_directory()

    def test_a_caller_gone_before_the_door_starts_is_carrier_loss(self):
        """Reset or closed, a caller who has gone is the door's to find (99), not a socket the
        launcher refuses: it had a caller."""
        for how in ("reset", "close"):
            with self.subTest(how=how):
                server = socket.create_server(("127.0.0.1", 0))
                caller = socket.create_connection(server.getsockname())
                door_end, _ = server.accept()
                server.close()
                if how == "reset":
                    caller.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                caller.close()
                drop = self.write("DOOR32.SYS", door32(door_end.fileno()))
                proc = self.launch(drop, pass_fds=[door_end.fileno()])
                door_end.close()
                out, err = proc.communicate(timeout=s.DEADLINE)
                self.assertEqual(proc.returncode, 99, err)
                self.assertIn(b"No carrier...", out)
                self.assert_no_call_directory()

    # Drop files the launcher refuses.

    def test_bad_drop_files_start_no_door(self):
        args, env = self.stub()
        pipe_read, pipe_write = os.pipe()
        self.addCleanup(os.close, pipe_read)
        self.addCleanup(os.close, pipe_write)
        never = socket.socket()  # a socket no caller was ever connected to
        self.addCleanup(never.close)
        closed = os.dup(pipe_read)
        os.close(closed)
        unused = socket.create_server(("127.0.0.1", 0))
        unused_port = unused.getsockname()[1]
        unused.close()
        cases = [
            ("DOOR32.SYS", door32(0)[:door32(0).rfind(b"12")], (),
             "DOOR32.SYS: 10 lines, but DOOR32.SYS has 11"),
            ("DOOR32.SYS", door32(0, l11="300"), (),
             "line 11 (node): \"300\" is not a number from 0 to 255"),
            ("DOOR32.SYS", door32(0, l9="-1"), (), "line 9 (minutes left)"),
            ("DOOR32.SYS", door32(closed), (),
             "node 12: the telnet handle %d is not open" % closed),
            ("DOOR32.SYS", door32(pipe_read), (),
             "node 12: the telnet handle %d is not a socket" % pipe_read),
            ("DOOR32.SYS", door32(never.fileno()), (),
             "node 12: the telnet handle %d has never been connected to a caller"
             % never.fileno()),
            ("DOOR32.SYS", door32(-1), (),
             "node 12: the drop file gives comm handle -1: the server shares no socket; for a "
             "server that offers the caller on a local port, give that port with --connect "
             "HOST:PORT"),
            ("DOOR32.SYS", door32(-1), ("--connect", "127.0.0.1:%d" % unused_port),
             "node 12: cannot connect to 127.0.0.1 port %d (--connect): Connection refused"
             % unused_port),
            ("DOOR32.SYS", door32(-1, l1="0"), ("--connect", "127.0.0.1:%d" % unused_port),
             "node 12: the drop file describes a local call, which has no caller to connect to"),
            ("DOOR.SYS", door_sys(), (),
             "node 14: the caller is on COM2 and standard input is not a terminal; name the "
             "line's device with --tty, or start the launcher on the caller's terminal"),
            ("DOOR32.SYS", door32(0, l1="1"), (),
             "node 12: the caller is on the serial line of comm handle 0; name its device "
             "with --tty"),
            ("DOOR.SYS", door_sys()[:door_sys().rfind(b"42")], (),
             "DOOR.SYS: 51 lines, but DOOR.SYS has 52"),
            ("DOOR.SYS", door_sys(l20="ANSI"), (), "line 20 (graphics mode)"),
            ("DOOR.SYS", door_sys(), ("--tty", self.path("DOOR.SYS")),
             "is not a terminal device"),
            ("drop.txt", door32(0), (),
             "drop.txt: not named DOOR32.SYS, DOOR.SYS or DORINFOn.DEF; say which it is with "
             "--format"),
            ("DORINFO1.DEF", drop_text(DORINFO[:4] + ["fast"] + DORINFO[5:]), (),
             "DORINFO1.DEF: line 5 (speed): \"fast\" is not a speed"),
            ("DOOR32.SYS", door32(0, l1="0"), ("--door", self.path("none")),
             "is not a program that can be run"),
        ]
        for name, text, extra, message in cases:
            with self.subTest(message=message):
                drop = self.write(name, text)
                code, err = self.run_launcher(drop, args + list(extra),
                                              [pipe_read, never.fileno()], **env)
                self.assertEqual(code, LAUNCH_FAILED, err)
                self.assertIn(message, err)
                self.assertTrue(err.startswith("quendril-launch: "), err)
                self.assertTrue(err.endswith("; no door started\n"), err)
                self.assertFalse(os.path.exists(self.path("stub-out", "report.json")))
                self.assert_no_call_directory()


class HostileFiles(LauncherCase):
    """Drop files, door directories and temporary directories that are not what they seem:
    each refused at once, with the file or directory named, and nothing left behind."""

    def refused(self, drop, message, args=(), prefix=(), **env):
        stub_args, stub_env = self.stub(**env)
        command = (list(prefix) + [LAUNCHER, "--dir", self.board.dir] + list(args) +
                   stub_args + [drop])
        proc = subprocess.run(command, env=launcher_env(**stub_env), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=s.DEADLINE)
        err = proc.stderr.decode()
        self.assertEqual(proc.returncode, LAUNCH_FAILED, err)
        self.assertIn(message, err)
        self.assertTrue(err.endswith("; no door started\n"), err)
        self.assertFalse(os.path.exists(self.path("stub-out", "report.json")))

    def test_files_that_are_no_drop_file(self):
        fifo = self.path("fifo", "DOOR32.SYS")
        os.makedirs(os.path.dirname(fifo))
        os.mkfifo(fifo)
        os.mkdir(self.path("DOOR.SYS"))
        cases = [
            (self.path("DOOR32.SYS"), self.path("DOOR32.SYS") + ": no such file"),
            (self.path("drop.txt"), self.path("drop.txt") + ": no such file"),
            (fifo, fifo + ": is a FIFO, not a regular file"),  # and no wait for a writer
            ("/dev/zero", "/dev/zero: is a device, not a regular file"),
            (self.path("DOOR.SYS"), self.path("DOOR.SYS") + ": is a directory"),
        ]
        for drop, message in cases:
            with self.subTest(drop=drop):
                self.refused(drop, message, ["--work-dir", self.work])
                self.assert_no_call_directory()

    def test_an_unreadable_drop_file(self):
        drop = self.write("DOOR32.SYS", door32(0, l1="0"))
        os.chmod(drop, 0)
        # Root reads any file: the launcher then runs as another user, who may not.
        prefix = ([] if os.geteuid() != 0 else
                  ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"])
        if prefix:
            os.chmod(self.tmp, 0o755)
        self.refused(drop, drop + ": cannot be read: Permission denied", ["--work-dir", self.work],
                     prefix)
        self.assert_no_call_directory()

    def test_a_door_directory_without_the_doors_configuration(self):
        os.remove(os.path.join(self.board.dir, "QUENDRIL.CFG"))
        drop = self.write("DOOR32.SYS", door32(0, l1="0"))
        self.refused(drop, "the door directory %s has no QUENDRIL.CFG" % self.board.dir,
                     ["--work-dir", self.work])
        self.assert_no_call_directory()

    def test_a_temporary_directory_others_could_swap_the_calls_directory_in(self):
        drop = self.write("DOOR32.SYS", door32(0, l1="0"))
        open_dir = self.path("open")
        os.mkdir(open_dir)
        os.chmod(open_dir, 0o777)
        self.refused(drop, "the directory for the call's records, %s (TMPDIR), is not safe: "
                     "others may write to it and it has no sticky bit" % open_dir,
                     TMPDIR=open_dir)
        self.refused(drop, "%s (--work-dir), is not safe" % open_dir, ["--work-dir", open_dir])
        self.assertEqual(os.listdir(open_dir), [])  # nothing made there, nothing left
        if os.geteuid() == 0:
            os.chmod(open_dir, 0o755)
            os.chown(open_dir, 65534, 65534)
            self.refused(drop, "is not safe: it belongs to another user (uid 65534)",
                         TMPDIR=open_dir)
            os.chown(open_dir, 0, 0)
        # Sticky, as /tmp is: others cannot move what is not theirs.
        os.chmod(open_dir, 0o1777)
        args, env = self.stub()
        code, err = self.run_launcher(drop, args + ["--work-dir", open_dir], **env)
        self.assertEqual(code, 0, err)
        self.assertEqual(os.listdir(open_dir), [])

    def test_a_killed_launchers_directory_goes_at_the_next_start(self):
        drop = self.write("DOOR32.SYS", door32(0, l1="0"))
        go = self.path("go")
        args, env = self.stub(STUB_WAIT=go)
        first = self.launch(drop, args, **env)
        s.wait_for(lambda: os.path.exists(self.path("stub-out", "report.json")),
                   "the door to start")
        door = self.stub_report()["pid"]
        first.kill()
        first.wait()  # the door keeps its standard streams: nothing to read to their end
        first.stdout.close()
        first.stderr.close()
        left = os.listdir(self.work)
        self.assertEqual(len(left), 1)
        # Its door still runs, and keeps the directory: the next call leaves it alone.
        args, env = self.stub()
        code, err = self.run_launcher(drop, args, **env)
        self.assertEqual(code, 0, err)
        self.assertEqual(os.listdir(self.work), left)
        # Once that door has ended too, the next start removes it.
        open(go, "w").close()
        s.wait_for(lambda: not s.process_alive(door), "the orphaned door to end")
        args, env = self.stub()
        code, err = self.run_launcher(drop, args, **env)
        self.assertEqual(code, 0, err)
        self.assert_no_call_directory()


class Check(LauncherCase):
    """--check: the launcher's facts and faults, then the door's own check on the records the
    call would get; no call started, no line opened, nothing left behind."""

    def check(self, drop, args=(), pass_fds=(), **env):
        command = [LAUNCHER, "--check", "--dir", self.board.dir, "--work-dir", self.work]
        proc = subprocess.run(command + list(args) + [drop], env=launcher_env(**env),
                              stdin=subprocess.DEVNULL, capture_output=True, pass_fds=pass_fds,
                              timeout=s.DEADLINE)
        self.assert_no_call_directory()
        return proc.returncode, proc.stdout.decode(), proc.stderr.decode()

    def test_a_call_that_would_run(self):
        wiring, door_end, caller_end = s.socket_line()
        self.addCleanup(door_end.close)
        self.addCleanup(caller_end.close)
        before = door32(door_end.fileno())
        drop = self.write("DOOR32.SYS", before)
        code, out, err = self.check(drop, pass_fds=[door_end.fileno()])
        self.assertEqual(code, 0, out + err)
        self.assertTrue(s.has_words(out, [
            "ok: drop file %s: DOOR32.SYS, the server's node 12" % drop,
            "ok: the caller: John Smith, 45 minutes left, ANSI on, a remote call",
            "ok: the caller's line: COM1 is socket:%d" % door_end.fileno(),
            "ok: the door directory: " + self.board.dir,
            "ok: COM1 is wired to socket:%d" % door_end.fileno(),
            "ok: the caller: John Smith, 45 minutes left",
            "ok: menu screen: QUENDRIL.ANS",
            "A call would run as the records say (0 faults).",
            "quendril-launch: 0 faults in the drop file and the launcher's set-up; the door's "
            "own check is above.\n"]), out)
        self.assertNotIn("FAULT", out)
        self.assertEqual(read(drop), before)
        # Nothing went to the caller: the line was never opened.
        caller_end.setblocking(False)
        self.assertRaises(BlockingIOError, caller_end.recv, 1)

    def test_run_by_hand_the_servers_handle_is_not_open(self):
        # Descriptor 3: not open in the launcher (none is passed), and the first its own files
        # take, none of which the door's check may take for the caller's.
        drop = self.write("DOOR32.SYS", door32(3))
        code, out, err = self.check(drop)
        self.assertEqual(code, 0, out + err)
        self.assertTrue(s.has_words(out, [
            "ok: the caller's line: telnet handle 3, not open here (the BBS passes it)",
            "ok: COM1: socket:3 is not open here (the BBS passes it)"]), out)

    def test_the_launchers_faults_and_the_doors(self):
        os.remove(os.path.join(self.board.dir, "QUENDRIL.ANS"))
        drop = self.write("DOOR.SYS", door_sys(l1="COM0:"))
        code, out, err = self.check(drop)
        self.assertEqual(code, 0, out + err)  # the door's word: the call runs, menu or not
        self.assertTrue(s.has_words(out, [
            "ok: the caller's line: none",
            "FAULT: menu screen not found: QUENDRIL.ANS",
            "quendril-launch: 0 faults in the drop file and the launcher's set-up; the door's "
            "own check is above.\n"]), out)
        os.remove(os.path.join(self.board.dir, "QUENDRIL.CFG"))
        drop = self.write("DOOR32.SYS", door32(-1))
        code, out, err = self.check(drop)
        self.assertEqual(code, 1, out + err)
        self.assertTrue(s.has_words(out, [
            "FAULT: the drop file gives comm handle -1",
            "FAULT: the door directory %s has no QUENDRIL.CFG" % self.board.dir,
            "quendril-launch: 2 faults in the drop file and the launcher's set-up; the door's "
            "own check was not run.\n"]), out)
        self.assertNotIn("A call would", out)  # the door's own check needs its directory


def whole_call_on_terminal(caller, door):
    """whole_call on a serial line, whose caller's end stays open: the door's exit code and
    standard error once it has ended, and all it sent read."""
    at = caller.expect(b"Your choice > ")
    os.write(caller.fd, b"3")
    at = caller.expect(b" Press any key to resume to ", since=at)
    os.write(caller.fd, b" ")
    at = caller.expect(b"Your choice > ", since=at)
    os.write(caller.fd, s.ESC)
    caller.expect(b"by the Quendril team", since=at)
    out, err = door.communicate(timeout=s.DEADLINE)
    caller.drain()
    return door.returncode, err


if __name__ == "__main__":
    unittest.main()
