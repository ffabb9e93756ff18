#!/usr/bin/env python3
"""Serves the demo board to telnet callers on 127.0.0.1, one door process per connection,
the way a BBS hands a caller to a door.

A connection is greeted as a telnet server greets it and gets a node only once its first byte
has come (a telnet client answers the greeting at once): one that sends nothing within the
silence limit (5 s) is closed, and at most 64 wait so at a time, the one waiting longest
closed for a new one, so connections that say nothing cannot keep callers out. The first free
node (1 to 9, as the door's -N switch allows) gets its own door-information and configuration
records made from the demo's for a remote call (LocalLogin off, the caller on COM1), and a
door started with the connection as COM1 (VASKOR_COM1=socket:<fd>,term=auto), headless: the
door asks the caller's telnet client for its terminal type, so a caller on xterm, tmux or the
Linux console sees the board's CP437 art in UTF-8 as an ANSI-BBS terminal shows it. A caller
who finds all nine nodes busy is told so in one line and closed. The board is a scratch copy of
demo/, removed when the server stops (Ctrl-C or SIGTERM; the doors still running are ended
first).

The log (the server's lines, and each door's own, marked with its node) goes to standard
output without ever holding up a caller: while the terminal is paused (Ctrl-S) it waits in
memory up to a bound, beyond which lines are counted and dropped; once output is gone (a pipe
whose reader has ended) it is dropped. A hang-up of the terminal (SIGHUP) ends the server
gently: it answers no new caller and stops when the last call has ended.

    scripts/serve_demo.py [--port 2323] [--build build] [--silence 5]

scripts/serve.sh builds the door and starts this. Port 0 takes a free port; the first line
written says which.
"""
import argparse
import collections
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NODES = range(1, 10)
# What the server says first, so that a telnet client answers at once and the server learns
# that a caller is there before it gives the connection a node: the options the door offers
# itself on a socket line (it echoes and suppresses go-ahead, and asks the client to suppress
# go-ahead too). The door offers them again and asks for the terminal type; a client that has
# them on already takes the offer as nothing new, and the door needs no answer to it.
IAC, WILL, DO, ECHO, SGA = 255, 251, 253, 1, 3
TELNET_OFFER = bytes([IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, SGA])
BUSY = b"All nine nodes of the Quendril demo board are busy; please call again later.\r\n"
# What makes the demo's local call a remote one on node n.
REMOTE_CALL = {"LocalLogin": "0", "ComPort": "1", "CommDriver": "0"}
# Connections greeted that have not yet sent a byte: how many may wait, and for how long by
# default. A telnet client answers the greeting within a round trip.
MOST_WAITING = 64
SILENCE_SECONDS = 5.0
# What the log holds while its output does not take it, and the most of a door's line kept.
LOG_BACKLOG_BYTES = 256 * 1024
DOOR_LINE_BYTES = 1024


class Log:
    """Lines to standard output, written by a thread of their own so that a paused terminal
    blocks only that thread: the server queues a line and goes on. What does not fit in the
    backlog is counted and said once output moves again; an output that fails (a pipe whose
    reader has gone, a terminal hung up) takes nothing more."""

    def __init__(self, fd=1):
        self.fd = fd
        self.lines = collections.deque()
        self.size = 0
        self.dropped = 0
        self.gone = False
        self.ready = threading.Condition()
        threading.Thread(target=self._write, daemon=True).start()

    def __call__(self, text):
        line = (text + "\n").encode("utf-8", "replace")
        with self.ready:
            if self.gone:
                return
            if self.size + len(line) > LOG_BACKLOG_BYTES:
                self.dropped += 1
                return
            self.lines.append(line)
            self.size += len(line)
            self.ready.notify()

    def _next(self):
        with self.ready:
            while not self.lines and not self.dropped:
                self.ready.wait()
            if self.dropped and not self.lines:
                line = b"(%d lines of the log dropped while its output was held up)\n" \
                    % self.dropped
                self.dropped = 0
                return line
            line = self.lines.popleft()
            self.size -= len(line)
            return line

    def _write(self):
        while True:
            line = self._next()
            try:
                while line:
                    line = line[os.write(self.fd, line):]
            except OSError:
                with self.ready:
                    self.gone = True
                    self.lines.clear()
                    self.size = self.dropped = 0
                return

    def flush(self, seconds=1.0):
        """Waits a moment for what is queued to go out, as the server stops."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            with self.ready:
                if self.gone or (not self.lines and not self.dropped):
                    return
            time.sleep(0.01)


log = None


class Board:
    """A scratch copy of the demo board, which is also its BBS home directory."""

    def __init__(self, build):
        self.dropfile = os.path.join(build, "vaskor-dropfile")
        self.dir = tempfile.mkdtemp(prefix="quendril-served-")
        demo = os.path.join(SOURCE, "demo")
        for name in os.listdir(demo):
            if name != "records":
                copy = shutil.copytree if os.path.isdir(os.path.join(demo, name)) else shutil.copy
                copy(os.path.join(demo, name), os.path.join(self.dir, name))
        self.caller = subprocess.run([self.dropfile, "print", self.path("PCEDOOR.DA0")],
                                     check=True, stdout=subprocess.PIPE).stdout.decode("latin-1")

    def path(self, name):
        return os.path.join(self.dir, name)

    def prepare_node(self, node):
        """Node n's records, new for each call: the demo caller on a remote call."""
        changes = dict(REMOTE_CALL, NodeNumber=str(node))
        lines = []
        for line in self.caller.splitlines():
            key = line.split(" = ", 1)[0].strip() if " = " in line else None
            lines.append("%s = %s" % (key, changes[key]) if key in changes else line)
        text = self.path("PCEDOOR.DA%d.txt" % node)
        with open(text, "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([self.dropfile, "write", text, self.path("PCEDOOR.DA%d" % node)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.unlink(text)
        shutil.copy(self.path("EXPRESS.CF0"), self.path("EXPRESS.CF%d" % node))

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Call:
    """A door process on one node: the descriptor that becomes readable when it ends, and a
    pipe with what it writes to its standard output and error, for the log. The door runs in
    a session of its own, so that the terminal's keys and hang-up are the server's alone."""

    def __init__(self, door, board, node, connection):
        env = {k: v for k, v in os.environ.items() if not k.startswith("VASKOR_")}
        fd = connection.fileno()
        env.update(PCEXPRESS=board.dir + "\\", VASKOR_CONSOLE="none",
                   VASKOR_COM1="socket:%d,term=auto" % fd)
        output, door_output = os.pipe()
        try:
            self.proc = subprocess.Popen([door, "-N%d" % node], cwd=board.dir, env=env,
                                         stdin=subprocess.DEVNULL, stdout=door_output,
                                         stderr=door_output, pass_fds=(fd,),
                                         start_new_session=True)
        except OSError:
            os.close(output)
            raise
        finally:
            os.close(door_output)
        os.set_blocking(output, False)
        self.node = node
        self.output = output
        self.partial = b""
        self.pidfd = os.pidfd_open(self.proc.pid)

    def read_output(self):
        """Logs the door's whole lines that have come; False when nothing more is there now."""
        try:
            chunk = os.read(self.output, 65536)
        except BlockingIOError:
            return False
        lines = (self.partial + chunk).split(b"\n")
        self.partial = lines.pop()[:DOOR_LINE_BYTES]
        for line in lines:
            self.log_line(line)
        return bool(chunk)

    def log_line(self, line):
        text = line[:DOOR_LINE_BYTES].decode("utf-8", "replace").rstrip("\r")
        log("node %d: door: %s" % (self.node, text))

    def end(self):
        """The exit code of a door that has ended. What it wrote last is logged; a program it
        left behind holding the pipe is not waited for."""
        while self.read_output():
            pass
        if self.partial:
            self.log_line(self.partial)
        os.close(self.output)
        os.close(self.pidfd)
        return self.proc.wait()

    def stop(self):
        self.proc.terminate()
        self.end()


class Waiting:
    """A connection greeted that has not yet sent its first byte."""

    def __init__(self, connection, address, deadline):
        self.connection = connection
        self.address = address
        self.deadline = deadline

    def fileno(self):
        return self.connection.fileno()


class Server:
    def __init__(self, build, port, silence, hang_up_signal):
        self.door = os.path.join(build, "quendril")
        self.board = Board(build)
        self.listener = socket.create_server(("127.0.0.1", port), backlog=128)
        self.listener.setblocking(False)
        self.silence = silence
        self.calls = {}
        self.waiting = collections.OrderedDict()  # by descriptor, the longest waiting first
        self.hung_up = False
        self.hang_up_signal = hang_up_signal  # readable once the terminal has hung up

    def greet(self, connection, host, port):
        connection.setblocking(False)
        try:
            connection.send(TELNET_OFFER)  # fits in any socket's empty buffer
        except OSError:
            connection.close()
            return
        if len(self.waiting) >= MOST_WAITING:
            _, oldest = self.waiting.popitem(last=False)
            log("a caller from %s port %d: closed, still silent, for a newer one"
                % oldest.address)
            oldest.connection.close()
        self.waiting[connection.fileno()] = Waiting(
            connection, (host, port), time.monotonic() + self.silence)

    def accept(self):
        while not self.hung_up:
            try:
                connection, (host, port) = self.listener.accept()
            except (BlockingIOError, InterruptedError):
                return
            except OSError as e:  # out of descriptors, say: the others still get served
                log("accepting a caller: %s" % e)
                return
            self.greet(connection, host, port)

    def spoke(self, waiting):
        """The connection's first byte, seen but left for the door, or its end."""
        connection = waiting.connection
        try:
            first = connection.recv(1, socket.MSG_PEEK)
        except BlockingIOError:
            return
        except OSError:
            first = b""
        del self.waiting[waiting.fileno()]
        with connection:
            if first:
                connection.setblocking(True)  # the door's, as a BBS hands it over
                self.answer(connection, *waiting.address)

    def answer(self, connection, host, port):
        node = next((n for n in NODES if n not in self.calls), None)
        if node is None:
            log("a caller from %s port %d: all nodes busy" % (host, port))
            try:
                connection.send(BUSY)
            except OSError:
                pass
            return
        self.board.prepare_node(node)
        self.calls[node] = Call(self.door, self.board, node, connection)
        log("node %d: a caller from %s port %d" % (node, host, port))

    def close_silent(self, now):
        while self.waiting:
            fd, waiting = next(iter(self.waiting.items()))
            if waiting.deadline > now:
                return
            del self.waiting[fd]
            log("a caller from %s port %d: closed, nothing sent in %g s"
                % (waiting.address + (self.silence,)))
            waiting.connection.close()

    def reap(self, node):
        code = self.calls.pop(node).end()
        log("node %d: the door ended with exit code %d" % (node, code))

    def hang_up(self):
        """The terminal has gone: no new callers; the calls running go on to their end."""
        self.hung_up = True
        for waiting in self.waiting.values():
            waiting.connection.close()
        self.waiting.clear()
        self.listener.close()
        log("the terminal hung up: no new callers; the server ends with the last call")

    def serve(self):
        log("Serving the demo board to telnet callers on 127.0.0.1 port %d (nodes 1 to 9); "
            "Ctrl-C stops." % self.listener.getsockname()[1])
        while not (self.hung_up and not self.calls):
            ended = {call.pidfd: node for node, call in self.calls.items()}
            outputs = {call.output: call for call in self.calls.values()}
            watched = list(ended) + list(outputs) + list(self.waiting.values())
            if not self.hung_up:
                watched += [self.listener, self.hang_up_signal]
            timeout = None
            if self.waiting:
                timeout = max(0.0, next(iter(self.waiting.values())).deadline - time.monotonic())
            ready, _, _ = select.select(watched, [], [], timeout)
            for item in ready:
                if item is self.listener:
                    self.accept()
                elif item is self.hang_up_signal:
                    if bytes([signal.SIGHUP]) in self.hang_up_signal.recv(64):
                        self.hang_up()
                        break
                elif isinstance(item, Waiting):
                    if item.fileno() in self.waiting:
                        self.spoke(item)
                elif item in outputs:
                    outputs[item].read_output()
            for fd in ready:
                if fd in ended:
                    self.reap(ended[fd])
            self.close_silent(time.monotonic())

    def close(self):
        for node in list(self.calls):
            self.calls.pop(node).stop()
        for waiting in self.waiting.values():
            waiting.connection.close()
        self.listener.close()
        self.board.remove()


def main():
    global log
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--port", type=int, default=2323, help="the port (default 2323)")
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"),
                        help="the build folder holding quendril and vaskor-dropfile")
    parser.add_argument("--silence", type=float, default=SILENCE_SECONDS,
                        help="seconds a connection may wait before its first byte "
                             "(default %g)" % SILENCE_SECONDS)
    args = parser.parse_args()
    log = Log()
    # SIGTERM ends the server as Ctrl-C does, the doors and the board cleared away.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    # A hang-up only wakes the loop, which ends the server gently.
    hang_up_signal, wake = socket.socketpair()
    wake.setblocking(False)
    signal.set_wakeup_fd(wake.fileno(), warn_on_full_buffer=False)
    signal.signal(signal.SIGHUP, lambda *_: None)
    try:
        server = Server(os.path.abspath(args.build), args.port, args.silence, hang_up_signal)
    except OSError as e:
        sys.exit("serve_demo: %s" % e)
    try:
        server.serve()
    except KeyboardInterrupt:
        pass
    finally:
        server.close()
        log.flush()


if __name__ == "__main__":
    main()
