#!/usr/bin/env python3
"""Measures the door's processor use while it waits for a key: runs build/quendril in local
mode on a copy of the demo board in a pseudo-terminal, waits for the menu, then reads the
process's CPU time over 10 seconds (or the seconds given) and prints it as a percentage of
one core. Build first (scripts/demo.sh or cmake --build build)."""
import os
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
os.environ.setdefault("QUENDRIL_BUILD", os.path.join(root, "build"))
os.environ.setdefault("QUENDRIL_SOURCE", root)
sys.path.insert(0, os.path.join(root, "tests/support"))
import e2e  # noqa: E402

seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0

with e2e.Board(prefix="quendril-idle-") as board:
    door = board.terminal_door()
    try:
        door.expect(b"choice", timeout=10)
        before, start = e2e.cpu_seconds(door.proc.pid), time.monotonic()
        door.screen.settle(quiet=seconds, limit=seconds)
        used = e2e.cpu_seconds(door.proc.pid) - before
        elapsed = time.monotonic() - start
        print("quendril waiting for a key: %.2f s of CPU in %.1f s = %.2f%% of one core"
              % (used, elapsed, 100.0 * used / elapsed))
    finally:
        door.close()
