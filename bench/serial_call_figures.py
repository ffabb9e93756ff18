#!/usr/bin/env python3
"""Figures of a whole remote call on a local socket (VASKOR_COM1=socket:<fd>): the door's
processor use while it waits for the caller's key at the menu (CPU time over 10 seconds, or
the seconds given), the peak resident memory of a call that shows a 1 MiB bulletin and
leaves, and how fast the door works through keys a caller typed ahead (keys its menu ignores,
then Esc). Build first (cmake --build build); QUENDRIL_BUILD names another build directory."""
import os
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
os.environ.setdefault("QUENDRIL_BUILD", os.path.join(root, "build"))
os.environ.setdefault("QUENDRIL_SOURCE", root)
sys.path.insert(0, os.path.join(root, "tests/support"))
import e2e as s  # noqa: E402

seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0

with s.remote_board() as board:
    s.plain_config(board)
    board.write("BULLS/BULL3.ANS", b"\x1b[0;36mA line of the big bulletin, shown to the caller.\r\n"
                * ((1 << 20) // 52))
    door, caller = s.socket_pair_call(board)
    try:
        menu = s.menu_bytes(board)
        end = caller.expect(menu)
        before, start = s.cpu_seconds(door.proc.pid), time.monotonic()
        caller.settle(quiet=seconds, limit=seconds)
        used = s.cpu_seconds(door.proc.pid) - before
        elapsed = time.monotonic() - start
        print("waiting for the caller's key: %.2f s of CPU in %.1f s = %.2f%% of one core"
              % (used, elapsed, 100.0 * used / elapsed))
        started = time.monotonic()
        caller.send(b"3")
        prompt = caller.expect(b" Press any key to resume to ", since=end, timeout=60)
        took = time.monotonic() - started
        size = len(s.shown(board.read("BULLS/BULL3.ANS")))
        print("the bulletin, %d bytes, reached the caller in %.2f s = %.0f KiB/s"
              % (size, took, size / took / 1024))
        caller.send(b" ")
        caller.expect(menu, since=prompt)
        caller.send(b"\x1b")
        caller.expect(b"Quendril", since=prompt)
        # The high-water mark as the door writes its closing lines (the child's rusage would
        # count the memory of the forking script too).
        with open("/proc/%d/status" % door.proc.pid) as f:
            peak = [line.split()[1] for line in f if line.startswith("VmHWM")][0]
        code = door.wait()
        print("peak resident memory of the call: %s KiB (exit code %d)" % (peak, code))
    finally:
        door.kill()
        caller.close()

# Type-ahead: keys the menu ignores, all sent at once, then Esc; the door's end shows it has
# taken them all. The Esc costs its own short wait for a key that would make it a cursor key.
KEYS = 5000
with s.remote_board() as board:
    s.plain_config(board)
    door, caller = s.socket_pair_call(board, telnet=False)
    try:
        end = caller.expect(s.menu_bytes(board))
        started = time.monotonic()
        caller.send(b"abcdefghijklmnopqrstuvwxy" * (KEYS // 25) + s.ESC)
        caller.expect(b"by the Quendril team", since=end, timeout=600)
        took = time.monotonic() - started
        code = door.wait()
        print("type-ahead: %d keys and Esc worked through in %.2f s = %.0f keys/s (exit code %d)"
              % (KEYS, took, KEYS / took, code))
    finally:
        door.kill()
        caller.close()
