#!/usr/bin/env python3
"""The sysop ends calls from the local keyboard of the real door under a pseudo-terminal:
throw-out (exit code 1), hang-up and lock-out (exit code 0), with the caller's record written
back to the BBS files with the sysop's changes, in local mode and with a caller on a socket."""
import fcntl
import os
import pty
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

BUILD = os.environ.get("QUENDRIL_BUILD", "build")
DOOR = os.path.abspath(os.path.join(BUILD, "quendril"))
DROPFILE = os.path.abspath(os.path.join(BUILD, "vaskor-dropfile"))

# Keys as xterm sends them.
ALT_Q, ALT_H, ALT_L = b"\x1bq", b"\x1bh", b"\x1bl"
SHIFT_PGUP, SHIFT_UP = b"\x1b[5;2~", b"\x1b[1;2A"
SHIFT_INSERT, SHIFT_DELETE = b"\x1b[2;2~", b"\x1b[3;2~"
F2 = b"\x1bOQ"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


# Drive C: is the host's root, and "/" separates as well as "\\" does.
def dos_path(host_dir):
    return host_dir + "/"


def make_bbs(root, local):
    bbs = os.path.join(root, "bbs")
    door = os.path.join(root, "door")
    os.makedirs(bbs)
    os.makedirs(door)
    door_info = "\n".join(["record = DoorInfo",
        "UserName = Test Caller",
        "UserLocation = Testville",
        "SecurityLevel = 50",
        "TimeLeft = 60",
        "PageLength = 24",
        "AnsiGraphics = 1",
        "ComPort = 1",
        "CommDriver = 0",
        "LocalLogin = %d" % (1 if local else 0),
        "NodeNumber = 1",
    ]) + "\n"
    config = "\n".join(["record = BbsConfig",
        "BoardName = Test BBS",
        "DisplayFileDir = " + dos_path(bbs),
    ]) + "\n"
    for name, text in (("PCEDOOR.DA1", door_info), ("EXPRESS.CF1", config)):
        src = os.path.join(root, name + ".txt")
        with open(src, "w") as f:
            f.write(text)
        subprocess.run([DROPFILE, "write", src, os.path.join(bbs, name)], check=True)
    with open(os.path.join(bbs, "LOCKOUT"), "wb") as f:
        f.write(b"You are locked out of this door.\r\n")
    with open(os.path.join(door, "QUENDRIL.CFG"), "wb") as f:
        f.write(b"".join(b"line %d\r\n" % i for i in range(1, 17)))
    return bbs, door


def read_record(bbs):
    out = subprocess.run([DROPFILE, "print", os.path.join(bbs, "PCEDOOR.DA1"), "DoorInfo"],
                         check=True, capture_output=True, text=True, errors="replace").stdout
    fields = {}
    for line in out.splitlines():
        if " = " in line and not line.startswith("#"):
            name, value = line.split(" = ", 1)
            fields[name.strip()] = value.strip()
    return fields


class Door:
    """The door on a pseudo-terminal of 80 x 25, as a sysop's console would run it."""

    def __init__(self, bbs, door_dir, env_extra=None, pass_fds=()):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ)
        env.pop("VASKOR_CONSOLE", None)
        env.update({"PCEXPRESS": dos_path(bbs), "TERM": "xterm"})
        env.update(env_extra or {})
        self.proc = subprocess.Popen([DOOR, "-N1"], cwd=door_dir, env=env, stdin=slave,
                                     stdout=slave, stderr=slave, start_new_session=True,
                                     pass_fds=pass_fds)
        os.close(slave)
        self.output = b""

    def pump(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([self.master], [], [], max(0, end - time.time()))
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.output += data

    def wait_for(self, marker, seconds=10):
        end = time.time() + seconds
        while marker not in self.output and time.time() < end and self.proc.poll() is None:
            self.pump(0.05)
        return marker in self.output

    def type(self, keys):
        os.write(self.master, keys)
        self.pump(0.1)

    def finish(self, seconds=15):
        end = time.time() + seconds
        while self.proc.poll() is None and time.time() < end:
            self.pump(0.05)
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
            code = None
        else:
            code = self.proc.returncode
        self.pump(0.1)
        os.close(self.master)
        return code


def started(door):
    # The about page is on the bar once the door has started.
    ok = door.wait_for(b"2.67")
    door.pump(0.5)
    return ok


def local_throw_out(root):
    bbs, door_dir = make_bbs(root, local=True)
    door = Door(bbs, door_dir)
    check(started(door), "local door starts and shows the about page")
    door.type(F2)
    door.type(SHIFT_PGUP + SHIFT_PGUP)
    door.type(SHIFT_INSERT)
    # Alt+Q typed during the two seconds of the kill-user sweep waits its turn.
    door.type(SHIFT_DELETE + ALT_Q)
    code = door.finish()
    check(code == 1, "Alt+Q ends with exit code 1 (got %r)" % code)
    check(b"throwing" in door.output, "the sysop sees the throw-out text")
    record = read_record(bbs)
    check(record.get("SecurityLevel") == "60", "level 50 + 5 + 5 written back: %r" %
          record.get("SecurityLevel"))
    check(record.get("VipUser") == "1", "VIP flag written back: %r" % record.get("VipUser"))
    check(record.get("KillUser") == "1", "kill flag written back: %r" % record.get("KillUser"))


def local_hang_up(root):
    bbs, door_dir = make_bbs(root, local=True)
    door = Door(bbs, door_dir)
    check(started(door), "local door starts")
    door.type(SHIFT_UP + SHIFT_UP)
    door.type(ALT_H)
    code = door.finish()
    check(code == 0, "Alt+H ends with exit code 0 (got %r)" % code)
    record = read_record(bbs)
    # Two minutes added to the hour allowed; a minute may have passed meanwhile.
    check(record.get("TimeLeft") in ("62", "61"), "time written back: %r" % record.get("TimeLeft"))


def remote(root, keys, expect_code, expect_text, hung_up):
    bbs, door_dir = make_bbs(root, local=False)
    # The BBS keeps its own end of the caller's connection while the door runs, so only a
    # hang-up, not the door's exit, ends the call.
    ours, bbs_copy = socket.socketpair()
    door = Door(bbs, door_dir, {"VASKOR_COM1": "socket:%d,raw" % bbs_copy.fileno()},
                pass_fds=(bbs_copy.fileno(),))
    ours.setblocking(False)
    received = b""
    check(started(door), "remote door starts")
    door.type(keys)
    closed = False
    end = time.time() + 15
    while time.time() < end and not closed:
        door.pump(0.05)
        try:
            data = ours.recv(65536)
            closed = not data
            received += data
        except BlockingIOError:
            if door.proc.poll() is not None:
                break
    code = door.finish()
    check(code == expect_code, "%r ends with exit code %d (got %r)" % (keys, expect_code, code))
    check(expect_text in received, "the caller got %r" % expect_text)
    check(closed == hung_up, "the caller's line %s" % ("hung up" if hung_up else "kept"))
    ours.close()
    bbs_copy.close()
    return read_record(bbs)


def main():
    for path in (DOOR, DROPFILE):
        if not os.path.exists(path):
            print("SKIP: %s not built" % path)
            return 0
    root = tempfile.mkdtemp(prefix="e2e_sysop_")
    try:
        for name, scenario in (("throw-out", local_throw_out), ("hang-up", local_hang_up)):
            sub = os.path.join(root, name)
            os.makedirs(sub)
            scenario(sub)
        sub = os.path.join(root, "remote-lockout")
        os.makedirs(sub)
        record = remote(sub, ALT_L, 0, b"You are locked out of this door.", hung_up=True)
        check(record.get("SecurityLevel") == "0", "level 0 after lock-out: %r" %
              record.get("SecurityLevel"))
        sub = os.path.join(root, "remote-hangup")
        os.makedirs(sub)
        remote(sub, ALT_H, 0, b"", hung_up=True)
        sub = os.path.join(root, "remote-throw-out")
        os.makedirs(sub)
        remote(sub, ALT_Q, 1, b"Standby as control returns to Test BBS\r\n5 4 3 2 1 Poff!",
               hung_up=False)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
