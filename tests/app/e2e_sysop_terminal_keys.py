#!/usr/bin/env python3
"""Every hot key pressed in a real terminal: the door runs in tmux, the keys are sent by
their tmux names (as a sysop's terminal sends them, in xterm form) and the status bar and
screen are read back from the pane.

A key that the door's own reader takes (the menu's, More's, the chat's) ends with the local
keys typed meanwhile thrown away, so a key typed after one of those waits until the door has
taken it: `settled` presses a bar page key, which does the same however often it comes, until
its page is shown."""
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e  # noqa: E402

DIAMOND = "\u2666"
PAGE_KEYS = {1: ("F1", " User [Test Caller"), 2: ("F2", " LvL [")}
# The door's clock starts on a minute and runs at the host's speed: the minutes left on the
# bar stay as they are for the whole test.
CLOCK = "VASKOR_CLOCK='2026-12-23 10:00:00'"


@unittest.skipUnless(shutil.which("tmux"), "needs tmux")
class TerminalKeys(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="e2e_sysop_keys_")
        self.bbs, door_dir = e2e.make_bbs(self.root, {"LocalLogin": 1, "BaudRate": 19200}, [
            ("CHATSTART", b"Chat starts here\r\n"), ("CHATEND", b"\r\nChat ends here\r\n")])
        with open(os.path.join(self.root, "VIEW.TXT"), "wb") as f:
            f.write(b"".join(b"View line %02d\r\n" % i for i in range(1, 31)))
        self.exit_file = os.path.join(self.root, "exit_code")
        command = "cd %s && env -u VASKOR_CONSOLE TERM=xterm %s PCEXPRESS='%s' %s -N1; echo $? > %s" % (
            door_dir, CLOCK, e2e.dos_path(self.bbs), e2e.DOOR, self.exit_file)
        self.tmux = e2e.Tmux(command, prefix="e2e_sysop", remain=True)

    def tearDown(self):
        self.tmux.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def row(self, n):
        return self.tmux.row(n)

    def press(self, *keys):
        self.tmux.keys(*keys)

    def until(self, predicate, what, timeout=e2e.DEADLINE):
        e2e.wait_for(predicate, lambda: "%s\n--- pane:\n%s" % (what, self.tmux.capture()), timeout)

    def expect_row(self, n, text, what):
        self.until(lambda: self.row(n).startswith(text),
                   "%s: row %d starts with %r" % (what, n, text))

    def show_page(self, page):
        key, text = PAGE_KEYS[page]
        deadline = time.monotonic() + e2e.DEADLINE
        while True:
            self.press(key)
            try:
                return self.until(lambda: self.row(1).startswith(text), "page %d" % page, 1.0)
            except AssertionError:
                if time.monotonic() > deadline:
                    raise

    def settled(self, page=1):
        """Returns once the door has taken every key typed so far, with the bar on page."""
        self.show_page(3 - page)
        self.show_page(page)

    def level_is(self, level):
        return self.row(1).startswith(" LvL [%3d]" % level)

    def minutes(self):
        return self.row(2)[6:9].strip()

    def exit_code(self):
        """What the shell wrote when the door ended, or None before."""
        try:
            with open(self.exit_file) as f:
                return f.read().strip() or None
        except FileNotFoundError:
            return None

    def window_empty(self):
        return all(not r.strip() for r in self.tmux.rows()[2:25])

    def test_hot_keys(self):
        self.until(lambda: "2.67" in self.row(2), "the about page at start-up")

        # Pages F1 to F9, and F10 removing the bar.
        pages = [("F1", " User [Test Caller"), ("F2", " LvL [ 50]"), ("F3", " UL Week ["),
                 ("F4", " Baud rate  [19200]"), ("F5", " Alt: [C]hat"),
                 ("F6", " Shift: [\u2191] Inc Time"), ("F7", " Shift: [Insert] Toggle Vip"),
                 ("F8", " [F1]..[F4] Information"), ("F9", self.row(1)[:10])]
        for key, text in pages:
            self.press(key)
            self.expect_row(1, text, key)
        self.press("F10")
        self.until(lambda: "2.67" not in self.row(2), "F10 removes the bar")

        # Level and time on page 2; without Shift the same keys are the door's.
        self.press("F2")
        self.expect_row(1, " LvL [ 50]", "F2 again")
        self.press("S-PPage")
        self.until(lambda: self.level_is(55), "Shift+PgUp: level 55")
        self.press("S-NPage", "S-NPage")
        self.until(lambda: self.level_is(45), "Shift+PgDn twice: level 45")
        for key in ("PPage", "NPage", "IC", "DC", "Up", "Right"):
            self.press(key)
            self.settled(page=2)
        self.assertTrue(self.level_is(45), "PgUp without Shift leaves the level: %r" % self.row(1))
        before = int(self.minutes() or "0")
        self.press("S-Up")
        self.until(lambda: self.minutes() == str(before + 1), "Shift+Up: a minute more")
        self.press("S-Right")
        self.until(lambda: self.minutes() == str(before + 6), "Shift+Right: five more")
        self.press("S-Left", "S-Down")
        self.until(lambda: self.minutes() == str(before), "Shift+Left and Shift+Down: back")
        self.press("S-DC")
        self.until(lambda: self.row(2)[61:62] == DIAMOND, "Shift+Delete: kill-user box")

        self.press("F1")
        self.expect_row(1, " User [Test Caller", "F1 again")
        self.press("S-IC")
        self.until(lambda: self.row(1)[77:78] == DIAMOND, "Shift+Insert: VIP box")

        # Alt+Z is no hot key: the menu takes it. Alt+S (clearing the window below the bar)
        # comes after it, again until it is taken.
        self.press("M-z")
        deadline = time.monotonic() + e2e.DEADLINE
        while True:
            self.press("M-s")
            try:
                self.until(self.window_empty, "Alt+S clears the window below the bar", 1.0)
                break
            except AssertionError:
                if time.monotonic() > deadline:
                    raise
        self.assertTrue(self.row(1).startswith(" User [Test Caller"),
                        "Alt+Z changes nothing on the bar: %r" % self.row(1))
        self.press("M-g")
        self.until(lambda: not self.window_empty(), "Alt+G sends line noise")
        # Alt with Insert, End or Delete is no key: not the Alt+G, Alt+S and Alt+H its
        # enhanced keyboard code would read as (more noise, a cleared window, a hang-up).
        self.settled()
        window = self.tmux.rows()[2:25]
        self.press("M-IC", "M-End", "M-DC")
        self.settled()
        self.assertEqual(self.tmux.rows()[2:25], window, "Alt+Insert, End, Delete do nothing")
        self.assertIsNone(self.exit_code(), "the door goes on")
        self.press("M-s", "S-Home")
        self.settled()
        self.assertTrue(self.window_empty(), "Alt+S again; Shift+Home's bell shows nothing")
        self.assertTrue(self.row(1).startswith(" User [Test Caller"), "the bar stays through Alt+S")

        # The sysop's shell, and back.
        self.press("M-j")
        self.tmux.wait_for('Type "EXIT" to return to Vaskor Version 2.67', "Alt+J starts the shell")
        self.tmux.literal("exit")
        self.press("Enter")
        self.tmux.wait_for("Thnx for waiting.", "back from the shell")

        # The file view prompt: typing, backspace over a dot, Esc.
        self.press("M-t")
        self.until(lambda: "Enter path + filename" in self.row(1), "Alt+T shows the prompt")
        self.press("a", "b", "c", "BSpace")
        self.until(lambda: self.row(2).startswith(" [ab\u00b7"), "typed path")
        self.press("Escape")
        self.expect_row(1, " User [Test Caller", "Esc leaves the prompt, page 1 back")
        self.press("M-t")
        self.until(lambda: "Enter path + filename" in self.row(1), "Alt+T shows the prompt again")
        self.tmux.literal(os.path.join(self.root, "VIEW.TXT"))
        self.press("Enter")
        self.until(lambda: any(r.startswith("More [Y/n] >") for r in self.tmux.rows()),
                   "the file stops at More")
        self.press("n")
        self.settled()

        # Chat: the sysop types, Esc ends it; each key is on the screen before the next.
        self.press("M-c")
        self.tmux.wait_for("Chat starts here", "Alt+C chat start")

        def typed():
            """The chat's rows after its start, and the cursor's row among them."""
            rows = self.tmux.rows()
            starts = [i for i, r in enumerate(rows) if "Chat starts here" in r]
            if not starts:
                return [""], None
            return rows[starts[-1] + 1:] + [""], self.tmux.cursor()[1] - starts[-1] - 1

        self.press("h")
        self.until(lambda: typed()[0][0].startswith("h"), "the chat shows h")
        self.press("i")
        self.until(lambda: typed()[0][0].startswith("hi"), "the chat shows hi")
        self.press("Enter")
        self.until(lambda: typed()[1] == 1, "Enter starts a new chat line")
        self.press("Escape")
        self.tmux.wait_for("Chat ends here", "Esc ends the chat")

        # 50 lines and back: the bar is drawn again each time.
        self.press("S-End")
        self.expect_row(1, " User [Test Caller", "Shift+End to 50 lines keeps the bar")
        self.press("S-End")
        self.expect_row(1, " User [Test Caller", "Shift+End back to 25 lines")

        self.press("M-l")
        self.until(self.exit_code, "Alt+L ends the door")
        self.assertEqual(self.exit_code(), "0", "Alt+L exit code")
        fields = e2e.read_record(os.path.join(self.bbs, "PCEDOOR.DA1"))
        self.assertEqual(fields.get("SecurityLevel"), "0", "level 0 written back")
        self.assertEqual(fields.get("VipUser"), "1", "VIP written back")
        self.assertEqual(fields.get("KillUser"), "1", "kill-user written back")


if __name__ == "__main__":
    unittest.main()
