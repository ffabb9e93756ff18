"""Bad input on the line: noise flooding in while the door is busy sending (the ring fills,
RTS drops, the caller is pushed back, the bulletin still arrives intact, and the caller's
hang-up still ends the door with 99), a caller that
never reads (the door waits without spinning and loses nothing), and telnet commands split
across reads at a key prompt (never taken for keys)."""
import os
import random
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e as s  # noqa: E402

LONG_BULLETIN = b"".join(b"\x1b[0;3%dmline %06d of the long bulletin\r\n" % (i % 8, i)
                         for i in range(40000))


def noise_while_sending():
    with s.remote_board() as board:
        s.plain_config(board)
        board.write("BULLS/BULL3.ANS", LONG_BULLETIN)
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
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and not pushed_back:
                chunk = rng.randbytes(4096).translate(quiet)
                try:
                    sent += caller.sock.send(chunk)
                except BlockingIOError:
                    pushed_back = True
                caller.pump(0)
            assert pushed_back, "the door took %d bytes of noise without pushing back" % sent
            caller.sock.setblocking(True)
            caller.expect(b" Press any key to resume to ", since=end, timeout=30)
            shown = s.ESC + b"[2J" + s.shown(LONG_BULLETIN)
            assert shown in caller.screen[end:], "the bulletin was damaged"
            # The door now works through the noise one key per pass of its key wait, each pass
            # releasing the time slice: the caller hangs up instead of waiting for that.
            caller.close()
            code = door.wait()
            assert code == 99, "exit %d: %r" % (code, door.stdout)
        finally:
            door.kill()
            caller.close()


def caller_never_reads():
    with s.remote_board() as board:
        s.plain_config(board)
        board.write("BULLS/BULL3.ANS", LONG_BULLETIN)
        door, caller = s.socket_pair_call(board)
        try:
            end = caller.expect(s.menu_bytes(board))
            caller.send(b"3")
            time.sleep(0.5)  # the door fills the line and the kernel's buffers
            used = s.cpu_seconds(door.proc.pid)
            time.sleep(2)
            idle_cpu = s.cpu_seconds(door.proc.pid) - used
            assert idle_cpu < 0.2, "the door spun: %.2f s of CPU in 2 s" % idle_cpu
            prompt = caller.expect(b" Press any key to resume to ", since=end, timeout=30)
            assert s.ESC + b"[2J" + s.shown(LONG_BULLETIN) in caller.screen[end:]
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
            # DO ECHO, a subnegotiation and NOP, a byte at a time.
            for byte in b"\xff\xfd\x01\xff\xfa\x18\x00xterm\xff\xf0\xff\xf1":
                caller.send(bytes([byte]))
                time.sleep(0.01)
            caller.settle(0.5)
            assert caller.raw.endswith(b"\xff\xfb\x01"), caller.raw[-20:]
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
caller_never_reads()
telnet_commands_are_not_keys()
print("ok")
