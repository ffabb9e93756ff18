"""Bad input on the line: noise flooding in while the door is busy sending (the ring fills,
RTS drops, the caller is pushed back, the bulletin still arrives intact, and the caller's
hang-up still ends the door with 99), a caller who types ahead (50 queued keys are worked
through in well under a second of the door's clock), a caller that never reads (the door
waits without spinning and loses nothing), and telnet commands split across reads at a key
prompt (never taken for keys)."""
import fcntl
import os
import random
import struct
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e as s  # noqa: E402

CLOSING = b"by the Quendril team"


def noise_while_sending():
    with s.remote_board() as board:
        s.plain_config(board)
        board.write("BULLS/BULL3.ANS", s.LONG_BULLETIN)
        door, caller = s.socket_pair_call(board, telnet=False)
        try:
            end = caller.expect(s.menu_bytes(board))
            caller.send(b"3")
            caller.expect(b"line 000000", since=end)
            # Noise the menu ignores (no digits, no Esc), as fast as the line takes it.
            rng = random.Random(5)
            quiet = bytes.maketrans(b"\x1b0123456789", b"\x00abcdefghij")
            caller.sock.setblocking(False)
            sent = 0
            pushed_back = False
            deadline = time.monotonic() + s.DEADLINE
            while time.monotonic() < deadline and not pushed_back:
                chunk = rng.randbytes(4096).translate(quiet)
                try:
                    sent += caller.sock.send(chunk)
                except BlockingIOError:
                    pushed_back = True
                caller.pump(0)
            assert pushed_back, "the door took %d bytes of noise without pushing back" % sent
            caller.sock.setblocking(True)
            caller.expect(b" Press any key to resume to ", since=end)
            shown = s.ESC + b"[2J" + s.shown(s.LONG_BULLETIN)
            assert shown in caller.screen[end:], "the bulletin was damaged"
            # Hundreds of kilobytes of noise are queued now, in the ring and the line; the door
            # would work through them as keys its menu ignores (some twenty thousand a second:
            # longer than this test should take), so the caller hangs up instead.
            caller.close()
            code = door.wait()
            assert code == 99, "exit %d: %r" % (code, door.stdout)
        finally:
            door.kill()
            caller.close()


def type_ahead():
    """The door's clock runs at a tenth of the host's speed from one second before the minute
    turns: the caller's time left comes back unchanged only if the door started, drew the menu,
    worked through 50 keys typed ahead and took the Esc behind them before that second was
    over. (A pass of the key wait that gave its time slice away for each key took two ticks of
    the door's clock a key, five seconds for the lot.)"""
    with s.remote_board() as board:
        s.plain_config(board)
        before = s.time_left(board.read("PCEDOOR.DA0"))
        door, caller = s.socket_pair_call(board, telnet=False, VASKOR_CLOCK="2026-12-23 10:00:59",
                                          VASKOR_CLOCK_RATE="0.1")
        try:
            end = caller.expect(s.menu_bytes(board))
            caller.send(b"abcdefghijklmnopqrstuvwxy" * 2 + s.ESC)  # keys the menu ignores, then Esc
            caller.expect(CLOSING, since=end)
            assert door.wait() == 0
            after = s.time_left(board.read("PCEDOOR.DA0"))
            assert after == before, "a minute of the door's clock passed: %d -> %d" % (before, after)
        finally:
            door.kill()
            caller.close()


def unread(sock):
    """How many bytes are waiting to be read on a socket."""
    return struct.unpack("i", fcntl.ioctl(sock.fileno(), termios.FIONREAD, b"\0" * 4))[0]


def caller_never_reads():
    with s.remote_board() as board:
        s.plain_config(board)
        board.write("BULLS/BULL3.ANS", s.LONG_BULLETIN)
        door, caller = s.socket_pair_call(board)
        try:
            end = caller.expect(s.menu_bytes(board))
            caller.send(b"3")
            # The door fills the line and the kernel's buffers: then nothing more comes.
            waiting = []

            def filled():
                waiting.append(unread(caller.sock))
                return len(waiting) > 25 and waiting[-1] == waiting[-25] > 0

            s.wait_for(filled, lambda: "the line to fill: %r" % waiting[-5:])
            used = s.cpu_seconds(door.proc.pid)
            time.sleep(1)
            idle_cpu = s.cpu_seconds(door.proc.pid) - used
            assert idle_cpu < 0.1, "the door spun: %.2f s of CPU in 1 s" % idle_cpu
            prompt = caller.expect(b" Press any key to resume to ", since=end)
            assert s.ESC + b"[2J" + s.shown(s.LONG_BULLETIN) in caller.screen[end:]
            caller.send(b" ")
            caller.expect(s.menu_bytes(board), since=prompt)
            caller.send(b"\x1b")
            assert door.wait() == 0
        finally:
            door.kill()
            caller.close()


def telnet_commands_are_not_keys():
    with s.remote_board() as board:
        s.plain_config(board)
        door, caller = s.socket_pair_call(board)
        try:
            menu = s.menu_bytes(board)
            end = caller.expect(menu)
            caller.send(b"3")
            prompt = caller.expect(b" Press any key to resume to ", since=end)
            caller.settle(0.2)
            # DO ECHO (agreeing to the door's offer), DO NAWS, a subnegotiation and NOP, a byte
            # at a time.
            for byte in b"\xff\xfd\x01\xff\xfd\x1f\xff\xfa\x18\x00xterm\xff\xf0\xff\xf1":
                caller.send(bytes([byte]))
                time.sleep(0.01)
            # The door answers DO NAWS with WONT NAWS, the agreement with nothing, and nothing
            # else comes.
            caller.until(lambda: caller.raw.endswith(b"\xff\xfc\x1f"), "answered with WONT NAWS")
            caller.settle(0.3)
            assert caller.raw.endswith(b"\xff\xfc\x1f"), caller.raw[-20:]
            assert caller.raw.count(b"\xff\xfb\x01") == 1, "the offer of ECHO went again"
            assert menu not in caller.screen[prompt:], "a telnet command was taken for a key"
            caller.send(b"\r\n")  # one Enter: one key
            again = caller.expect(menu, since=prompt)
            caller.settle(0.3)
            assert menu not in caller.screen[again:]
            caller.send(b"\x1b")
            assert door.wait() == 0
        finally:
            door.kill()
            caller.close()


noise_while_sending()
type_ahead()
caller_never_reads()
telnet_commands_are_not_keys()
print("ok")
