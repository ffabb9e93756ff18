#!/usr/bin/env python3
"""The local screen drawn in a real terminal: tmux runs the screen demo, and the pane's text
and colours (capture-pane -e) must show the screen the demo wrote; keys typed in the pane
arrive as BIOS key words; the terminal handed to a child program comes back whole, and the
child's Ctrl-C does not end the door; at the end the terminal is restored, the door's last
screen stays readable on the main screen and the standard output text follows it. A terminal
smaller than the screen shows its top-left part."""
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e  # noqa: E402

DEMO = os.path.join(e2e.BUILD, "screen_demo")


SGR = re.compile(r"\x1b\[([0-9;]*)m")


def cells(line):
    """(character, foreground, background, blink) for each cell of a captured line."""
    fg, bg, blink = 37, 40, False
    out = []
    pos = 0
    while pos < len(line):
        match = SGR.match(line, pos)
        if match:
            for param in (match.group(1) or "0").split(";"):
                n = int(param or 0)
                if n == 0:
                    fg, bg, blink = 37, 40, False
                elif n == 5:
                    blink = True
                elif 30 <= n <= 37 or 90 <= n <= 97:
                    fg = n
                elif 40 <= n <= 47:
                    bg = n
                elif n == 39:
                    fg = 37
                elif n == 49:
                    bg = 40
            pos = match.end()
            continue
        out.append((line[pos], fg, bg, blink))
        pos += 1
    return out


def in_pane(width, height, workdir, checks):
    """Runs the demo in a pane of the given size (the shell keeps the pane when it ends) and
    the checks on it."""
    tmux = e2e.Tmux("cd %s && env -u VASKOR_CONSOLE %s; echo rc=$?; sleep 30" % (workdir, DEMO),
                    width, height, prefix="quendril-screen")
    try:
        checks(tmux)
    finally:
        tmux.close()


def screen_checks(tmux):
    wait_for = tmux.wait_for
    text = wait_for(lambda t: "keys:" in t, "the demo screen")
    rows = text.split("\n")
    assert rows[0] == "Quendril screen check", rows[0]
    assert rows[1] == "\u2554\u2550\u2550\u2557 \u2591\u2592\u2593\u2588 \u263a\u2665 caf\u00e9", rows[1]
    assert rows[2] == "BLINK", rows[2]
    assert rows[3] == "#" * 16, rows[3]
    # The window scrolled: "one" went, the last three lines stayed, from column 41.
    assert rows[5] == " " * 40 + "two" and rows[7] == " " * 40 + "four", rows[5:8]

    coloured = tmux.capture(colours=True).split("\n")
    first = cells(coloured[0])
    assert first[0][1:] == (97, 44, False), first[0]        # bright white on blue
    assert cells(coloured[1])[0][1:] == (93, 40, False)      # yellow
    assert cells(coloured[2])[0][1:] == (91, 40, True)       # light red, blinking
    expected_fg = [30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97]
    palette = cells(coloured[3])
    assert [c[1] for c in palette[:16]] == expected_fg, palette[:16]
    assert palette[0][2] == 47                               # black on light grey
    assert cells(coloured[4])[0][1:] == (97, 41, False)      # white on red
    assert cells(coloured[5])[40][1:] == (93, 42, False)     # the window's attribute

    tmux.keys("a", "Up", "S-Up", "F1", "M-c", "Escape", "F10", "S-PageUp",
         "BSpace", "Enter", "S-Home", "S-DC", "End")
    keys = "1E61 4800 4800S 3B00 2E00 011B 4400 4900S 0E08 1C0D 4700S 5300S 4F00"
    wait_for(lambda t: keys in t, "the typed keys")

    # The terminal handed to a child: cooked mode on the main screen, Ctrl-C is the child's,
    # and afterwards the door's screen comes back whole.
    tmux.keys("!")
    wait_for(lambda t: "child here" in t and "Quendril" not in t, "the child on the main screen")
    tmux.keys("C-c")
    wait_for(lambda t: "child interrupted" in t, "the child's own Ctrl-C")
    tmux.keys("typed line", "Enter")
    wait_for(lambda t: "Quendril screen check" in t and keys in t, "the screen back after the child")
    tmux.keys("z")
    wait_for(lambda t: keys + " 2C7A" in t, "keys read again after the child")

    tmux.keys("q")
    after = wait_for(lambda t: "rc=" in t, "the end of the demo")
    # Back on the main screen, where the door's last screen stays readable as plain text
    # (the standard output text at its cursor too), followed by that standard output text.
    rows = after.split("\n")
    top = rows.index("Quendril screen check")  # below what the child wrote there
    assert rows[top:top + 14] == [
        "Quendril screen check",
        "\u2554\u2550\u2550\u2557 \u2591\u2592\u2593\u2588 \u263a\u2665 caf\u00e9", "BLINK",
        "#" * 16, "white on red", " " * 40 + "two", " " * 40 + "three", " " * 40 + "four", "",
        "keys:", keys + " 2C7A Screen", " demo ended.", "Screen demo ended.", "rc=3"], rows
    plain = tmux.capture(colours=True).split("\n")
    assert plain[top:top + 3] == rows[top:top + 3], plain  # no colours: nothing blinks on


def small_checks(tmux):
    wait_for = tmux.wait_for
    text = wait_for(lambda t: "Quendril" in t, "the top-left part of the screen")
    rows = text.rstrip("\n").split("\n")
    assert rows[0] == "Quendril screen check", rows
    assert rows[4] == "white on red", rows
    assert len(rows) <= 6 and all(len(row) <= 30 for row in rows), rows
    tmux.keys("q")
    wait_for(lambda t: "rc=3" in t, "the end of the demo")


def main():
    if shutil.which("tmux") is None:
        print("tmux is not installed; skipped")
        return 0
    workdir = tempfile.mkdtemp(prefix="screen-demo-")
    try:
        in_pane(100, 30, workdir, screen_checks)
        in_pane(30, 6, workdir, small_checks)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    print("terminal screen: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
