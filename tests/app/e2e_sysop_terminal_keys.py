#!/usr/bin/env python3
"""Every hot key pressed in a real terminal: the door runs in tmux, the keys are sent by
their tmux names (as a sysop's terminal sends them, in xterm form) and the status bar and
screen are read back from the pane."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

BUILD = os.environ.get("QUENDRIL_BUILD", "build")
DOOR = os.path.abspath(os.path.join(BUILD, "quendril"))
DROPFILE = os.path.abspath(os.path.join(BUILD, "vaskor-dropfile"))
SOCKET = "e2e_sysop_%d" % os.getpid()
DIAMOND = "\u2666"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)
    return condition


def tmux(*args, capture=False):
    result = subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null"] + list(args),
                            capture_output=True, text=True, errors="replace")
    return result.stdout if capture else result.returncode


def screen():
    return tmux("capture-pane", "-p", "-t", "door", capture=True).split("\n")


def row(n):
    rows = screen()
    return rows[n - 1] if len(rows) >= n else ""


def wait_until(predicate, seconds=5):
    end = time.time() + seconds
    while time.time() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def press(*keys):
    for key in keys:
        tmux("send-keys", "-t", "door", key)
        time.sleep(0.05)


def expect_row(n, text, what, seconds=5):
    ok = wait_until(lambda: row(n).startswith(text), seconds)
    return check(ok, "%s: row %d starts with %r, is %r" % (what, n, text, row(n)))


# Drive C: is the host's root, and "/" separates as well as "\\" does.
def dos_path(host_dir):
    return host_dir + "/"


def make_bbs(root):
    bbs = os.path.join(root, "bbs")
    door = os.path.join(root, "door")
    os.makedirs(bbs)
    os.makedirs(door)
    door_info = "\n".join(["record = DoorInfo",
        "UserName = Test Caller", "UserLocation = Testville", "SecurityLevel = 50",
        "TimeLeft = 60", "PageLength = 24", "AnsiGraphics = 1", "ComPort = 1",
        "LocalLogin = 1", "NodeNumber = 1", "BaudRate = 19200",
    ]) + "\n"
    config = "record = BbsConfig\nBoardName = Test BBS\nDisplayFileDir = %s\n" % dos_path(bbs)
    for name, text in (("PCEDOOR.DA1", door_info), ("EXPRESS.CF1", config)):
        src = os.path.join(root, name + ".txt")
        with open(src, "w") as f:
            f.write(text)
        subprocess.run([DROPFILE, "write", src, os.path.join(bbs, name)], check=True)
    with open(os.path.join(bbs, "CHATSTART"), "wb") as f:
        f.write(b"Chat starts here\r\n")
    with open(os.path.join(bbs, "CHATEND"), "wb") as f:
        f.write(b"\r\nChat ends here\r\n")
    with open(os.path.join(door, "QUENDRIL.CFG"), "wb") as f:
        f.write(b"".join(b"line %d\r\n" % i for i in range(1, 17)))
    with open(os.path.join(root, "VIEW.TXT"), "wb") as f:
        f.write(b"".join(b"View line %02d\r\n" % i for i in range(1, 31)))
    return bbs, door


def level_shown(level):
    return lambda: row(1).startswith(" LvL [%3d]" % level)


def record(bbs):
    out = subprocess.run([DROPFILE, "print", os.path.join(bbs, "PCEDOOR.DA1"), "DoorInfo"],
                         capture_output=True, text=True, errors="replace").stdout
    fields = {}
    for line in out.splitlines():
        if " = " in line:
            name, value = line.split(" = ", 1)
            fields[name.strip()] = value.strip()
    return fields


def run(root):
    bbs, door_dir = make_bbs(root)
    exit_file = os.path.join(root, "exit_code")
    command = "cd %s && PCEXPRESS='%s' %s -N1; echo $? > %s; sleep 30" % (
        door_dir, dos_path(bbs), DOOR, exit_file)
    tmux("new-session", "-d", "-s", "door", "-x", "80", "-y", "25",
         "env -u VASKOR_CONSOLE TERM=xterm sh -c \"%s\"" % command)
    if not check(wait_until(lambda: "2.67" in row(2), 10), "the about page at start-up"):
        print("\n".join(screen()))
        return

    # Pages F1 to F9, and F10 removing the bar.
    pages = [("F1", " User [Test Caller"), ("F2", " LvL [ 50]"), ("F3", " UL Week ["),
             ("F4", " Baud rate  [19200]"), ("F5", " Alt: [C]hat"),
             ("F6", " Shift: [\u2191] Inc Time"), ("F7", " Shift: [Insert] Toggle Vip"),
             ("F8", " [F1]..[F4] Information"), ("F9", row(1)[:10])]
    for key, text in pages:
        press(key)
        expect_row(1, text, key)
    press("F10")
    check(wait_until(lambda: "2.67" not in row(2)), "F10 removes the bar")

    # Level and time on page 2; without Shift the same keys are the door's.
    press("F2")
    expect_row(1, " LvL [ 50]", "F2 again")
    press("S-PPage")
    check(wait_until(level_shown(55)), "Shift+PgUp: level 55, %r" % row(1))
    press("S-NPage", "S-NPage")
    check(wait_until(level_shown(45)), "Shift+PgDn twice: level 45, %r" % row(1))
    press("PPage", "NPage", "IC", "DC", "Up", "Right")
    time.sleep(0.3)
    check(level_shown(45)(), "PgUp without Shift leaves the level: %r" % row(1))
    minutes = lambda: row(2)[6:9].strip()
    before = int(minutes() or "0")
    press("S-Up")
    check(wait_until(lambda: minutes() == str(before + 1)), "Shift+Up: a minute more")
    press("S-Right")
    check(wait_until(lambda: minutes() == str(before + 6)), "Shift+Right: five more")
    press("S-Left", "S-Down")
    check(wait_until(lambda: minutes() == str(before)), "Shift+Left and Shift+Down: back")
    press("S-DC")
    check(wait_until(lambda: row(2)[61:62] == DIAMOND, 6), "Shift+Delete: kill-user box")

    press("F1")
    expect_row(1, " User [Test Caller", "F1 again")
    press("S-IC")
    check(wait_until(lambda: row(1)[77:78] == DIAMOND), "Shift+Insert: VIP box")

    # Alt keys that only write, and Alt+Z that is no hot key.
    press("M-z")
    time.sleep(0.3)
    check(row(1).startswith(" User [Test Caller"), "Alt+Z changes nothing on the bar")
    window_empty = lambda: all(not r.strip() for r in screen()[2:25])
    press("M-s")
    check(wait_until(window_empty), "Alt+S clears the window below the bar")
    press("M-g")
    check(wait_until(lambda: not window_empty()), "Alt+G sends line noise")
    press("M-s", "S-Home")
    check(wait_until(window_empty), "Alt+S again; Shift+Home's bell shows nothing")
    check(row(1).startswith(" User [Test Caller"), "the bar stays through Alt+S")

    # The sysop's shell, and back.
    press("M-j")
    check(wait_until(lambda: any('Type "EXIT" to return to Vaskor Version 2.67' in r
                                 for r in screen()), 10), "Alt+J starts the shell")
    tmux("send-keys", "-t", "door", "-l", "exit")
    press("Enter")
    check(wait_until(lambda: any("Thnx for waiting." in r for r in screen()), 10),
          "back from the shell")

    # The file view prompt: typing, backspace over a dot, Esc.
    press("M-t")
    check(wait_until(lambda: "Enter path + filename" in row(1)), "Alt+T shows the prompt")
    press("a", "b", "c", "BSpace")
    check(wait_until(lambda: row(2).startswith(" [ab\u00b7")), "typed path: %r" % row(2))
    press("Escape")
    expect_row(1, " User [Test Caller", "Esc leaves the prompt, page 1 back")
    press("M-t")
    wait_until(lambda: "Enter path + filename" in row(1))
    tmux("send-keys", "-t", "door", "-l", os.path.join(root, "VIEW.TXT"))
    press("Enter")
    check(wait_until(lambda: any(r.startswith("More [Y/n] >") for r in screen())),
          "the file stops at More")
    press("n")
    time.sleep(0.3)

    # Chat: the sysop types, Esc ends it.
    press("M-c")
    check(wait_until(lambda: any("Chat starts here" in r for r in screen())), "Alt+C chat start")
    press("h", "i", "Enter", "Escape")
    check(wait_until(lambda: any("Chat ends here" in r for r in screen())), "Esc ends the chat")

    # 50 lines and back: the bar is drawn again each time.
    press("S-End")
    expect_row(1, " User [Test Caller", "Shift+End to 50 lines keeps the bar")
    press("S-End")
    expect_row(1, " User [Test Caller", "Shift+End back to 25 lines")

    press("M-l")
    check(wait_until(lambda: os.path.exists(exit_file) and open(exit_file).read().strip(), 10),
          "Alt+L ends the door")
    code = open(exit_file).read().strip() if os.path.exists(exit_file) else None
    check(code == "0", "Alt+L exit code 0, got %r" % code)
    fields = record(bbs)
    check(fields.get("SecurityLevel") == "0", "level 0 written back: %r" % fields.get("SecurityLevel"))
    check(fields.get("VipUser") == "1", "VIP written back")
    check(fields.get("KillUser") == "1", "kill-user written back")


def main():
    if shutil.which("tmux") is None or not os.path.exists(DOOR) or not os.path.exists(DROPFILE):
        print("SKIP: tmux or the door is missing")
        return 0
    root = tempfile.mkdtemp(prefix="e2e_sysop_keys_")
    try:
        run(root)
    finally:
        tmux("kill-server")
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
