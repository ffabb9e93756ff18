#!/usr/bin/env python3
"""The door's peak resident memory while a telnet caller who never reads floods it with
IAC DO <option> (every one asks for an answer) for 20 seconds (or the seconds given), next to
the resident memory of the same call idle at the menu before the storm. Then the caller reads
again and the door must still answer a key. Build first (cmake --build build);
QUENDRIL_BUILD names another build directory."""
import os
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
os.environ.setdefault("QUENDRIL_BUILD", os.path.join(root, "build"))
os.environ.setdefault("QUENDRIL_SOURCE", root)
sys.path.insert(0, os.path.join(root, "tests/support"))
import e2e as s  # noqa: E402

seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 20.0


def memory_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        return int([line.split()[1] for line in f if line.startswith(field)][0])


# DO for every option but ECHO and SUPPRESS-GO-AHEAD, which this side grants once: each of
# the others is refused with WONT every time it is asked.
STORM = b"".join(s.IAC + b"\xfd" + bytes([option]) for option in range(256) if option not in (1, 3))

with s.remote_board() as board:
    s.plain_config(board)
    door, caller = s.socket_pair_call(board)
    try:
        menu = s.menu_bytes(board)
        end = caller.expect(menu)
        idle = memory_kib(door.proc.pid, "VmRSS")
        caller.sock.setblocking(False)
        sent = 0
        peak = idle
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                sent += caller.sock.send(STORM)
            except BlockingIOError:
                time.sleep(0.01)  # the door has stopped reading: it is pushing back
            peak = max(peak, memory_kib(door.proc.pid, "VmRSS"))
        high_water = memory_kib(door.proc.pid, "VmHWM")
        caller.sock.setblocking(True)
        print("idle at the menu: %d KiB resident" % idle)
        print("a %.0f s storm of IAC DO from a caller that never reads: %d bytes sent, "
              "peak %d KiB resident (%+d KiB)" % (seconds, sent, high_water, high_water - idle))
        # The caller reads again: the door answers all it was sent, then the caller's key.
        caller.until(lambda: s.unread_by_door(caller.sock) == 0, "the door to take the storm",
                     timeout=120)
        caller.send(b"3")
        prompt = caller.expect(b" Press any key to resume to ", since=end, timeout=120)
        caller.send(b" ")
        caller.expect(menu, since=prompt, timeout=120)
        caller.send(b"\x1b")
        code = door.wait(timeout=120)
        print("the door answered once the caller read again (exit code %d)" % code)
    finally:
        door.kill()
        caller.close()
