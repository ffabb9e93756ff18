#!/usr/bin/env python3
"""The door's figures for a caller on a raw socket line (VASKOR_COM1=socket:<fd>, no telnet),
each beside its baseline measured in the same run and the target it is held to:

  - a 1 MiB ANSI bulletin shown to the caller (DisplayFile): MB/s (10^6 bytes) and the door's
    CPU per byte, beside the same bytes written to the same reader by a plain Python socket
    write and by a C writer (baselines/c_writer.c: getc/putc through stdio, a 4 KB buffer);
  - a caller's key at the menu to the first byte of the answer (the bulletin's clear-screen),
    median over many keys, beside a C echo process (baselines/c_echo.c) timed the same way,
    key for key in turn with the door's, the two on one CPU, and the median of the paired
    ratios, each key of the door's over the echo's after it;
  - the door's CPU while it waits at the menu, start-up to the first byte, the peak resident
    memory of the bulletin call, and 10 doors at once, each sent a few hundred keys typed
    ahead, each door's screen checked for every one of them;
  - the steady figures, the same on any machine: the door's instructions a byte of the
    bulletin under callgrind (the whole bulletin call's less those of an empty call: intro,
    menu, Esc), shared out among the parts of the house (callgrind_parts.py), and the system
    calls of the whole bulletin call, start to exit (strace -c -f). They need valgrind and
    strace; without them those rows say so.

Each figure is the median over N paired runs (every run measures the door and its baselines
one after the other) with the spread (min-max) of the runs. --quick makes one short run, to
show that it all still works (CI's smoke run); its figures mean little. Build first (cmake
--build build); QUENDRIL_BUILD names another build directory. The baselines are compiled with
cc into a scratch directory."""
import argparse
import os
import re
import select
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
os.environ.setdefault("QUENDRIL_BUILD", os.path.join(root, "build"))
os.environ.setdefault("QUENDRIL_SOURCE", root)
sys.path.insert(0, os.path.join(root, "tests/support"))
import e2e as s  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import callgrind_parts  # noqa: E402

BULLETIN = (b"\x1b[0;36mA line of the big bulletin, shown to the caller.\r\n"
            * ((1 << 20) // 52))
# The end of the line after every bulletin, as the caller receives it: once it is there the
# door waits for the key.
PROMPT_END = b"pc/x\x1b[0m\x1b[0;36m! \r\n"
CLOSING = b"by the Quendril team"


def run_ns(pid):
    """CPU time the process has used so far, in nanoseconds (the scheduler's own count where
    the kernel has it: the clock-tick count of /proc/<pid>/stat is too coarse for 1 MiB)."""
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            return int(f.read().split()[0])
    except OSError:
        return int(s.cpu_seconds(pid) * 1e9)


def high_water_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int([line.split()[1] for line in f if line.startswith("VmHWM")][0])


class Reader:
    """The caller's end, read as fast as Python reads a socket: into one buffer, without a copy
    of what came, keeping only the bytes that may begin the marker waited for."""

    def __init__(self, sock):
        self.sock = sock
        sock.setblocking(True)
        self.buffer = bytearray(1 << 20)
        self.view = memoryview(self.buffer)
        self.kept = 0  # bytes at the buffer's start not yet looked at, or the tail of a read

    def _read(self):
        n = self.sock.recv_into(self.view[self.kept:])
        if n == 0:
            raise AssertionError("the line closed")
        self.kept += n

    def first(self):
        """Blocks for the next bytes; returns when they came (perf_counter_ns)."""
        self._read()
        return time.perf_counter_ns()

    def until(self, marker, timeout=120):
        """Reads until marker has come; what came after it is kept for the next wait."""
        self.sock.settimeout(timeout)
        try:
            while True:
                at = self.buffer.find(marker, 0, self.kept)
                if at >= 0:
                    self._keep(at + len(marker), self.kept)
                    return
                self._keep(max(0, self.kept - len(marker) + 1), self.kept)
                self._read()
        finally:
            self.sock.settimeout(None)

    def _keep(self, start, end):
        self.buffer[0:end - start] = self.buffer[start:end]
        self.kept = end - start


def compile_baselines(folder):
    programs = {}
    for name in ("c_writer", "c_echo"):
        out = os.path.join(folder, name)
        subprocess.run(["cc", "-O2", "-o", out, os.path.join(root, "bench/baselines", name + ".c")],
                       check=True)
        programs[name] = out
    return programs


# 1. The bulletin.

def leave(caller, reader, door, call):
    """Esc at the menu: the door shows its closing lines and ends with exit code 0."""
    caller.sock.sendall(s.ESC)
    reader.until(CLOSING)
    code = door.wait()
    if code != 0:
        raise AssertionError("%s ended with exit code %d" % (call, code))


def door_bulletin():
    """MB/s and CPU ns per byte of the door showing the bulletin, and the call's peak RSS."""
    with s.remote_board() as board:
        s.plain_config(board)
        board.write("BULLS/BULL3.ANS", BULLETIN)
        size = len(s.shown(BULLETIN))
        menu = s.menu_bytes(board)
        door, caller = s.socket_pair_call(board, telnet=False)
        try:
            reader = Reader(caller.sock)
            reader.until(menu)
            pid = door.proc.pid
            cpu = run_ns(pid)
            start = time.perf_counter_ns()
            caller.sock.sendall(b"3")
            reader.until(PROMPT_END)
            took = time.perf_counter_ns() - start
            cpu = run_ns(pid) - cpu
            rss = high_water_kib(pid)
            caller.sock.sendall(b" ")
            reader.until(menu)
            leave(caller, reader, door, "the bulletin call")
        finally:
            door.kill()
            caller.close()
    return size / took * 1e3, cpu / size, rss


def payload():
    return s.shown(BULLETIN) + PROMPT_END


def python_write():
    """MB/s of a plain socket write of the same bytes (a forked Python process, sendall)."""
    data = payload()
    mine, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    pid = os.fork()
    if pid == 0:
        mine.close()
        theirs.recv(1)
        theirs.sendall(data)
        os._exit(0)
    theirs.close()
    reader = Reader(mine)
    start = time.perf_counter_ns()
    mine.sendall(b"3")
    reader.until(PROMPT_END)
    took = time.perf_counter_ns() - start
    os.waitpid(pid, 0)
    mine.close()
    return len(data) / took * 1e3


def c_writer(program, scratch):
    """MB/s and CPU ns per byte of the C writer sending the same bytes."""
    data = payload()
    path = os.path.join(scratch, "bulletin")
    with open(path, "wb") as f:
        f.write(data)
    mine, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    proc = subprocess.Popen([program, str(theirs.fileno()), path], pass_fds=(theirs.fileno(),))
    theirs.close()
    reader = Reader(mine)
    time.sleep(0.05)  # let it start and block on its read, so its start is not in the CPU
    started = run_ns(proc.pid)
    start = time.perf_counter_ns()
    mine.sendall(b"3")
    reader.until(PROMPT_END)
    took = time.perf_counter_ns() - start
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    mine.close()
    if proc.returncode != 0:
        raise AssertionError("c_writer failed")
    cpu = (usage.ru_utime + usage.ru_stime) * 1e9 - started
    return len(data) / took * 1e3, cpu / len(data)


# 2. A key to the first byte of its answer, and 3. start-up, idle.

def keys_idle_startup(echo_program, keys, idle_seconds, gap):
    """The door's and the C echo's median key-to-first-byte (ms) and the median of their paired
    ratios (each key of the door over the echo's key after it), the door's idle CPU at the menu
    (% of a core) and its start-up to the first byte (ms). Each key comes gap seconds after the
    last answer, as a caller's keys come: the door and the echo have both gone back to sleep (a
    key sent at once would find the door still running, or its processor still awake, and beat
    the echo). For the keys the door and the echo share one CPU, this script's last: a virtual
    CPU's own speed is then the same for both."""
    with s.remote_board() as board:
        s.plain_config(board)
        menu = s.menu_bytes(board)
        start = time.perf_counter_ns()
        door, caller = s.socket_pair_call(board, telnet=False)
        mine, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        echo = subprocess.Popen([echo_program, str(theirs.fileno())], pass_fds=(theirs.fileno(),))
        theirs.close()
        try:
            reader = Reader(caller.sock)
            startup = (reader.first() - start) / 1e6
            reader.until(menu)

            pid = door.proc.pid
            cpu, began = run_ns(pid), time.perf_counter_ns()
            time.sleep(idle_seconds)
            idle = 100.0 * (run_ns(pid) - cpu) / (time.perf_counter_ns() - began)

            shared = {max(os.sched_getaffinity(0))}
            os.sched_setaffinity(pid, shared)
            os.sched_setaffinity(echo.pid, shared)
            echo_reader = Reader(mine)
            door_times, echo_times = [], []
            for _ in range(keys):
                time.sleep(gap)
                sent = time.perf_counter_ns()
                caller.sock.sendall(b"3")
                door_times.append((reader.first() - sent) / 1e6)
                reader.until(PROMPT_END)
                caller.sock.sendall(b" ")
                reader.until(menu)
                time.sleep(gap)
                sent = time.perf_counter_ns()
                mine.sendall(b"k")
                echo_times.append((echo_reader.first() - sent) / 1e6)
                echo_reader.until(b"k")
            leave(caller, reader, door, "the key call")
        finally:
            door.kill()
            caller.close()
            mine.close()
            echo.wait()
    door_ms, echo_ms = statistics.median(door_times), statistics.median(echo_times)
    ratio = statistics.median(d / e for d, e in zip(door_times, echo_times))
    return door_ms, echo_ms, ratio, idle, startup


# 3. Ten doors at once.

def ten_doors(pairs, doors=10):
    """Ten doors, each sent "3" and a space pairs times (a bulletin and back) and Esc, all
    typed ahead at once; the number of doors whose caller saw every bulletin, every menu and
    the closing, and which ended with exit code 0."""
    boards = [s.remote_board() for _ in range(doors)]
    calls = []
    try:
        for board in boards:
            s.plain_config(board)
            calls.append(s.socket_pair_call(board, telnet=False))
        menu = s.menu_bytes(boards[0])
        for _, caller in calls:
            caller.expect(menu)
        for _, caller in calls:
            caller.send(b"3 " * pairs + s.ESC)
        deadline = time.monotonic() + 300
        waiting = {caller: 0 for _, caller in calls}  # where to look for the closing from
        while waiting:
            if time.monotonic() > deadline:
                raise AssertionError("%d doors never closed" % len(waiting))
            ready, _, _ = select.select(list(waiting), [], [], 1.0)
            for caller in ready:
                caller.pump(0)
                if caller.closed or caller.shown().find(CLOSING, waiting[caller]) >= 0:
                    del waiting[caller]
                else:
                    waiting[caller] = max(0, len(caller.shown()) - len(CLOSING))
        whole = 0
        for door, caller in calls:
            code = door.wait()
            caller.drain()
            screen = bytes(caller.shown())
            if (code == 0 and screen.count(PROMPT_END) == pairs
                    and screen.count(menu) == pairs + 1 and CLOSING in screen):
                whole += 1
        return whole
    finally:
        for door, caller in calls:
            door.kill()
            caller.close()
        for board in boards:
            board.close()


# 4. Instructions and system calls.

def call_under(tool, bulletin, at_menu=None):
    """A whole call with the door run by tool (a command line put before the door's): the
    intro and menu, the bulletin and back when bulletin is true, at_menu(pid) called while the
    door waits at the menu, then Esc."""
    with s.remote_board() as board:
        s.plain_config(board)
        board.write("BULLS/BULL3.ANS", BULLETIN)
        menu = s.menu_bytes(board)
        # The kit's bytes as they are (term=ansi-bbs), as the other calls here send them.
        wiring, door_end, caller_end = s.socket_line(telnet=False, term="ansi-bbs")
        env = board.env(VASKOR_COM1=wiring, VASKOR_CONSOLE="none")
        door = subprocess.Popen(tool + [s.DOOR], cwd=board.dir, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, pass_fds=(door_end.fileno(),))
        door_end.close()
        reader = Reader(caller_end)
        try:
            reader.until(menu)
            if bulletin:
                caller_end.sendall(b"3")
                reader.until(PROMPT_END)
                caller_end.sendall(b" ")
                reader.until(menu)
            if at_menu:
                at_menu(door.pid)
            caller_end.sendall(s.ESC)
            reader.until(CLOSING)
            _, err = door.communicate(timeout=120)
            if door.returncode != 0:
                raise AssertionError("%s: exit code %d\n%s"
                                     % (tool[0], door.returncode, err.decode(errors="replace")))
        finally:
            if door.poll() is None:
                door.kill()
                door.wait()
            caller_end.close()


def built_from():
    """The checkout the door was built from (its debug information names those files), as the
    build folder's CMake cache says; this script's own otherwise."""
    try:
        with open(os.path.join(s.BUILD, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_HOME_DIRECTORY:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return root


def instructions(scratch):
    """The bulletin call's instructions less the empty call's, a byte of the bulletin: the
    whole figure and each part's."""
    profiles = []
    for bulletin in (False, True):
        out = os.path.join(scratch, "callgrind.%d" % bulletin)
        call_under(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out], bulletin)
        profiles.append(callgrind_parts.Profile(out, built_from()))
    empty, full = profiles
    size = len(s.shown(BULLETIN))
    parts = {part: (full.parts[part] - empty.parts[part]) / size for part in full.parts}
    parts[callgrind_parts.REST] = (full.rest() - empty.rest()) / size
    return (full.total - empty.total) / size, parts


def system_calls(scratch):
    """The system calls of the whole bulletin call, start to exit, all its threads."""
    out = os.path.join(scratch, "strace")
    call_under(["strace", "-c", "-f", "-o", out], True)
    with open(out) as f:
        totals = [line.split() for line in f if line.split()[-1:] == ["total"]]
    # The summary's last line: % time, seconds, usecs/call, calls, errors, "total".
    return int(totals[-1][3])


POLL_CALLS = "ppoll,poll,select,pselect6,epoll_wait,epoll_pwait"
# A poll that does not wait, as strace shows its timeout.
ZERO_TIMEOUT = re.compile(r"\{tv_sec=0, tv_nsec=0\}|, 0\) += ")
TICKS_A_SECOND = 1193182 / 65536


def idle_polls(scratch, seconds):
    """The door's host polls a second while it waits at the menu, and those of them that do not
    wait (strace, the polls of the seconds waited)."""
    out = os.path.join(scratch, "idle-strace")
    window = []

    def wait(pid):
        window.append(time.time())
        time.sleep(seconds)
        window.append(time.time())

    call_under(["strace", "-f", "-ttt", "-e", "trace=" + POLL_CALLS, "-o", out], False, wait)
    polls = zero = 0
    with open(out) as f:
        for line in f:
            fields = line.split(None, 2)
            if len(fields) < 3 or "resumed" in line or not window[0] <= float(fields[1]) < window[1]:
                continue
            polls += 1
            zero += bool(ZERO_TIMEOUT.search(line))
    return polls / seconds, zero / seconds


def idle_instructions(scratch, seconds):
    """The door's instructions a tick of the timer while it waits at the menu: callgrind's count
    set to zero as the wait begins and written out as it ends (callgrind_control)."""
    out = os.path.join(scratch, "idle-callgrind")
    took = []

    def wait(pid):
        subprocess.run(["callgrind_control", "-z", str(pid)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        start = time.monotonic()
        time.sleep(seconds)
        subprocess.run(["callgrind_control", "-d", str(pid)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        took.append(time.monotonic() - start)

    call_under(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out], False, wait)
    return callgrind_parts.Profile(out + ".1", built_from()).total / (took[0] * TICKS_A_SECOND)


def missing_tools():
    return [tool for tool in ("valgrind", "strace") if shutil.which(tool) is None]


# The table.

def model():
    """The processor's model name, as /proc/cpuinfo gives it."""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "processor unknown"


def spread(values, form):
    return "%s (%s-%s)" % (form % statistics.median(values), form % min(values), form % max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5, help="paired runs (default 5)")
    parser.add_argument("--keys", type=int, default=200, help="keys timed in each run")
    parser.add_argument("--idle", type=float, default=5.0, help="seconds of idle measured")
    parser.add_argument("--gap", type=float, default=0.005,
                        help="seconds between an answer and the next key timed (default 0.005)")
    parser.add_argument("--pairs", type=int, default=150,
                        help="bulletin-and-back pairs typed ahead to each of the 10 doors")
    parser.add_argument("--quick", action="store_true", help="one short run (smoke test)")
    parser.add_argument("--instructions", action="store_true",
                        help="only the instructions a byte of the bulletin, under callgrind, "
                        "and the bulletin call's system calls")
    args = parser.parse_args()
    if args.instructions:
        scratch = tempfile.mkdtemp(prefix="quendril-figures-")
        try:
            per_byte, parts = instructions(scratch)
            calls = system_calls(scratch)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        print("%s: %.1f instructions a byte of the 1 MiB bulletin (the call less an empty one)"
              % (s.BUILD, per_byte))
        for name, cost in parts.items():
            print("  %-32s %6.1f" % (name, cost))
        print("%d system calls for the whole bulletin call, start to exit" % calls)
        return
    if args.quick:
        args.runs, args.keys, args.idle, args.pairs = 1, 20, 0.5, 20

    figures = {name: [] for name in ("door_mbs", "door_ns", "rss", "python_mbs", "c_mbs", "c_ns",
                                     "door_ms", "echo_ms", "ratio", "idle", "startup", "doors")}
    load = os.getloadavg()[0]
    scratch = tempfile.mkdtemp(prefix="quendril-figures-")
    try:
        programs = compile_baselines(scratch)
        for run in range(args.runs):
            mbs, ns, rss = door_bulletin()
            figures["door_mbs"].append(mbs)
            figures["door_ns"].append(ns)
            figures["rss"].append(rss)
            figures["python_mbs"].append(python_write())
            mbs, ns = c_writer(programs["c_writer"], scratch)
            figures["c_mbs"].append(mbs)
            figures["c_ns"].append(ns)
            door_ms, echo_ms, ratio, idle, startup = keys_idle_startup(
                programs["c_echo"], args.keys, args.idle, args.gap)
            figures["door_ms"].append(door_ms)
            figures["echo_ms"].append(echo_ms)
            figures["ratio"].append(ratio)
            figures["idle"].append(idle)
            figures["startup"].append(startup)
            figures["doors"].append(ten_doors(args.pairs))
            print("run %d of %d: %.1f MB/s, %.0f ns/byte, key %.3f ms (echo %.3f), idle %.3f %%, "
                  "start-up %.1f ms, %d KiB, %d doors whole"
                  % tuple([run + 1, args.runs] + [figures[name][-1] for name in (
                      "door_mbs", "door_ns", "door_ms", "echo_ms", "idle", "startup", "rss",
                      "doors")]), file=sys.stderr)
        missing = missing_tools()
        if not missing:
            per_byte, parts = instructions(scratch)
            calls = system_calls(scratch)
            polls, zero_polls = idle_polls(scratch, args.idle)
            tick_cost = idle_instructions(scratch, args.idle)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    f = figures
    med = {name: statistics.median(values) for name, values in f.items()}
    rows = [
        ("DisplayFile of a 1 MiB ANSI bulletin, MB/s", spread(f["door_mbs"], "%.1f"),
         "socket write %s; C writer %s" % (spread(f["python_mbs"], "%.0f"),
                                           spread(f["c_mbs"], "%.0f")),
         ">= 10", med["door_mbs"] >= 10),
        ("door CPU per byte of it, ns", spread(f["door_ns"], "%.0f"),
         "C writer %s" % spread(f["c_ns"], "%.1f"), "<= 100", med["door_ns"] <= 100),
        ("key at the menu to first byte, ms", spread(f["door_ms"], "%.3f"),
         "C echo %s" % spread(f["echo_ms"], "%.3f"), "<= 0.2", med["door_ms"] <= 0.2),
        ("  paired, over the C echo's, x", spread(f["ratio"], "%.2f"), "one CPU for both", "<= 1.1",
         med["ratio"] <= 1.1),
        ("idle at the menu, % of a core", spread(f["idle"], "%.3f"), "", "< 0.2",
         med["idle"] < 0.2),
        ("start-up to first byte, ms", spread(f["startup"], "%.1f"), "", "< 10",
         med["startup"] < 10),
        ("peak RSS of the bulletin call, KiB", spread(f["rss"], "%d"), "", "< 8192",
         med["rss"] < 8192),
        ("10 doors, %d keys typed ahead each: doors with no key lost" % (2 * args.pairs + 1),
         spread(f["doors"], "%d"), "", "10", min(f["doors"]) == 10),
    ]
    if missing:
        rows.append(("instructions and system calls", "not measured: %s not installed"
                     % " and ".join(missing), "", "", True))
    else:
        rows.append(("instructions a byte of the bulletin (callgrind)", "%.1f" % per_byte, "",
                     "<= 200", per_byte <= 200))
        rows += [("  " + part, "%.1f" % cost, "", "", True) for part, cost in parts.items()]
        rows.append(("system calls of the bulletin call", "%d" % calls, "", "<= 1000",
                     calls <= 1000))
        rows.append(("idle at the menu: host polls a second", "%.1f" % polls,
                     "%.1f ticks" % TICKS_A_SECOND, "", True))
        rows.append(("  of them polls that do not wait, a second", "%.1f" % zero_polls, "", "0",
                     zero_polls < 0.5))
        rows.append(("  instructions a tick (callgrind)", "%.0f" % tick_cost, "", "", True))
    print("%s, %s UTC, %d cores (%s), load average %.1f at the start, %.1f at the end"
          % (s.BUILD, time.strftime("%Y-%m-%d %H:%M", time.gmtime()),
             len(os.sched_getaffinity(0)), model(), load, os.getloadavg()[0]))
    print("%d paired run%s, median (min-max); %d keys timed a run"
          % (args.runs, "" if args.runs == 1 else "s", args.keys))
    widths = [max(len(row[i]) for row in rows) for i in range(4)]
    for row in rows:
        verdict = ("  met" if row[4] else "  not met") if row[3] else ""
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip() + verdict)
    if min(f["doors"]) != 10:
        sys.exit("a door lost keys")


if __name__ == "__main__":
    main()
