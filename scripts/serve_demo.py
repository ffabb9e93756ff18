#!/usr/bin/env python3
"""Serves the demo board to telnet callers on 127.0.0.1, one door process per connection,
the way a BBS hands a caller to a door.

Each connection gets the first free node (1 to 9, as the door's -N switch allows), its own
door-information and configuration records made from the demo's for a remote call
(LocalLogin off, the caller on COM1), and a door started with the connection as COM1
(VASKOR_COM1=socket:<fd>,term=auto), headless: the door asks the caller's telnet client for
its terminal type, so a caller on xterm, tmux or the Linux console sees the board's CP437 art
in UTF-8 as an ANSI-BBS terminal shows it. A caller who finds all nine nodes busy is told so
in one line and closed. The board is a scratch copy of demo/, removed when the server stops
(Ctrl-C or SIGTERM; the doors still running are ended first).

    scripts/serve_demo.py [--port 2323] [--build build]

scripts/serve.sh builds the door and starts this. Port 0 takes a free port; the first line
written says which.
"""
import argparse
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NODES = range(1, 10)
# What a telnet server says first, as a BBS does before it hands the caller to a door (the door
# takes the connection as already negotiated): it echoes and suppresses go-ahead, and asks
# the client to do the same, so the client sends each key as it is typed.
IAC, WILL, DO, ECHO, SGA = 255, 251, 253, 1, 3
TELNET_OFFER = bytes([IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, SGA])
BUSY = b"All nine nodes of the Quendril demo board are busy; please call again later.\r\n"
# What makes the demo's local call a remote one on node n.
REMOTE_CALL = {"LocalLogin": "0", "ComPort": "1", "CommDriver": "0"}


def log(text):
    print(text, flush=True)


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
                       check=True)
        os.unlink(text)
        shutil.copy(self.path("EXPRESS.CF0"), self.path("EXPRESS.CF%d" % node))

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Call:
    """A door process on one node, and the descriptor that becomes readable when it ends."""

    def __init__(self, door, board, node, connection):
        env = {k: v for k, v in os.environ.items() if not k.startswith("VASKOR_")}
        fd = connection.fileno()
        env.update(PCEXPRESS=board.dir + "\\", VASKOR_CONSOLE="none",
                   VASKOR_COM1="socket:%d,term=auto" % fd)
        self.proc = subprocess.Popen([door, "-N%d" % node], cwd=board.dir, env=env,
                                     stdin=subprocess.DEVNULL, pass_fds=(fd,))
        self.pidfd = os.pidfd_open(self.proc.pid)

    def end(self):
        """The exit code of a door that has ended."""
        os.close(self.pidfd)
        return self.proc.wait()

    def stop(self):
        self.proc.terminate()
        self.end()


class Server:
    def __init__(self, build, port):
        self.door = os.path.join(build, "quendril")
        self.board = Board(build)
        self.listener = socket.create_server(("127.0.0.1", port))
        self.calls = {}

    def answer(self):
        connection, (host, port) = self.listener.accept()
        with connection:
            node = next((n for n in NODES if n not in self.calls), None)
            if node is None:
                log("a caller from %s port %d: all nodes busy" % (host, port))
                try:
                    connection.sendall(BUSY)
                except OSError:
                    pass
                return
            self.board.prepare_node(node)
            try:
                connection.sendall(TELNET_OFFER)
            except OSError:
                return
            self.calls[node] = Call(self.door, self.board, node, connection)
            log("node %d: a caller from %s port %d" % (node, host, port))

    def reap(self, node):
        code = self.calls.pop(node).end()
        log("node %d: the door ended with exit code %d" % (node, code))

    def serve(self):
        log("Serving the demo board to telnet callers on 127.0.0.1 port %d (nodes 1 to 9); "
            "Ctrl-C stops." % self.listener.getsockname()[1])
        while True:
            ended = {call.pidfd: node for node, call in self.calls.items()}
            ready, _, _ = select.select([self.listener] + list(ended), [], [])
            for fd in ready:
                if fd is self.listener:
                    self.answer()
                else:
                    self.reap(ended[fd])

    def close(self):
        for node in list(self.calls):
            self.calls.pop(node).stop()
        self.listener.close()
        self.board.remove()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--port", type=int, default=2323, help="the port (default 2323)")
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"),
                        help="the build folder holding quendril and vaskor-dropfile")
    args = parser.parse_args()
    # SIGTERM ends the server as Ctrl-C does, the doors and the board cleared away.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        server = Server(os.path.abspath(args.build), args.port)
    except OSError as e:
        sys.exit("serve_demo: %s" % e)
    try:
        server.serve()
    except KeyboardInterrupt:
        pass
    finally:
        server.close()


if __name__ == "__main__":
    main()
