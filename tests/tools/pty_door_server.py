"""A stand-in for a BBS server that runs its doors on a pseudo-terminal, as servers of today do
in their stdio door mode: the door's standard input, output and error are a pseudo-terminal of
the server's (its controlling terminal), the caller's keys are written to it as they come, and
what the door writes there goes to the caller converted from CP437 to UTF-8, every other byte
(the escape sequences, a clear screen that does not home the cursor) passed on as it is. The
caller is the terminal this script runs on.

    pty_door_server.py EXIT_FILE COMMAND [ARG...]

writes the door's exit code to EXIT_FILE once it has ended and all it wrote has gone on."""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import tty

CALLER = 0  # the caller's keys come in here, and the screen goes out on 1


def serve(master):
    """Passes bytes both ways until the door's side closes."""
    while True:
        ready, _, _ = select.select([master, CALLER], [], [])
        if master in ready:
            try:
                data = os.read(master, 65536)
            except OSError:  # EIO: the door and all it started have closed the terminal
                data = b""
            if not data:
                return
            os.write(1, data.decode("cp437").encode("utf-8"))
        if CALLER in ready:
            keys = os.read(CALLER, 1024)
            if keys:
                os.write(master, keys)


def main():
    exit_file, command = sys.argv[1], sys.argv[2:]
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.execv(command[0], command)
    saved = termios.tcgetattr(CALLER)
    tty.setraw(CALLER)
    try:
        serve(master)
    finally:
        termios.tcsetattr(CALLER, termios.TCSADRAIN, saved)
    _, status = os.waitpid(pid, 0)
    with open(exit_file + ".new", "w") as f:
        f.write(str(os.waitstatus_to_exitcode(status)))
    os.rename(exit_file + ".new", exit_file)


if __name__ == "__main__":
    main()
