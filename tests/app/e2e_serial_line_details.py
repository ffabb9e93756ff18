"""What the caller's line carries, byte for byte: the menu pass exactly as the door builds it
(clear screen, the menu file with its line ends, the ten lines at their positions and colours),
a bulletin holding 0xFF bytes (IAC IAC on a telnet line, one byte on a raw one), the telnet
server's offer on listen:, and a UART the BBS moved to another base address, IRQ and class,
driven directly while a FOSSIL is loaded too (it takes the port only when initialised)."""
import os
import socket
import sys

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e as s  # noqa: E402

BULLETIN = b"\x1b[0;1;33m\xdb\xdb\xff\xfe Tonight \xff on the board\r\n\xb0\xb1\xb2\xff\xff\r\n"


def exact_bytes(telnet):
    with s.remote_board() as board:
        s.plain_config(board)
        board.write("BULLS/BULL3.ANS", BULLETIN)
        door, caller = s.socket_pair_call(board, telnet=telnet)
        try:
            menu = s.menu_bytes(board)
            end = caller.expect(menu)
            caller.settle(0.2)
            assert len(caller.screen) == end, "after the menu: %r" % caller.screen[end:]
            caller.send(b"3")
            caller.expect(s.ESC + b"[2J" + s.shown(BULLETIN), since=end)
            wire = s.shown(BULLETIN).replace(b"\xff", b"\xff\xff") if telnet else s.shown(BULLETIN)
            assert wire in caller.raw, "0xFF not sent as %s" % ("IAC IAC" if telnet else "is")
            prompt = caller.expect(b" Press any key to resume to ", since=end)
            caller.send(b" ")
            caller.expect(menu, since=prompt)
            caller.send(b"\x1b")
            assert door.wait() == 0
        finally:
            door.kill()
            caller.close()


def listen_offers_telnet():
    with s.remote_board() as board:
        s.plain_config(board)
        door = board.piped_door(VASKOR_COM1="listen:127.0.0.1:0,term=ansi-bbs",
                                VASKOR_CONSOLE="none")
        try:
            line = door.stderr_line()
            port = int(line.rsplit(" ", 1)[1])
            caller = s.Caller(socket.create_connection(("127.0.0.1", port)), telnet=True)
            caller.until(lambda: len(caller.raw) >= 9, "sent the telnet offer")
            # WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO SUPPRESS-GO-AHEAD, before anything else.
            assert caller.raw.startswith(b"\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03"), caller.raw[:9]
            caller.send(b"\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03")  # the client agrees
            assert s.full_call(board, caller, door) == 0
            caller.close()
        finally:
            door.kill()


def moved_uart():
    with s.remote_board() as board:
        s.plain_config(board)
        board.set_bbs_config(UartBaseAddress=0x2E8, UartIrq=5)
        door, caller = s.socket_pair_call(board, options=",base=2E8,irq=5,uart=16450",
                                          VASKOR_FOSSIL="1")
        try:
            code = s.full_call(board, caller, door)
            assert code == 0, "exit %d: %r %r" % (code, door.stdout, door.stderr)
        finally:
            door.kill()
            caller.close()


exact_bytes(telnet=True)
exact_bytes(telnet=False)
listen_offers_telnet()
moved_uart()
print("ok")
