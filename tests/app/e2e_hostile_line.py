"""A caller who works against the line, on a socket pair: a telnet storm of questions from a
caller who never reads (the door stops reading him instead of queueing answers without end,
and still answers once he reads); a caller who stops reading in the middle of a bulletin (the
call ends by the stall bound or by the time limit, with the record written back and none of
the ending's texts sent); and minutes that run past zero while a long bulletin is shown to a
caller who reads (the next key wait ends the call). The door's clock is accelerated, so the
limits come in seconds."""
import os
import socket
import sys

sys.path.insert(0, os.path.join(os.environ.get("QUENDRIL_SOURCE", "."), "tests/support"))
import e2e as s  # noqa: E402

DO, WONT = b"\xfd", b"\xfc"
TERMINAL_TYPE = b"\x18"  # refused every time it is asked
QUESTION = s.IAC + DO + TERMINAL_TYPE
ANSWER = s.IAC + WONT + TERMINAL_TYPE
PROMPT = b" Press any key to resume to "
EXPIRED = b"Your time limit has expired, please call back tomorrow."
INACTIVE = b"Vaskor: Inactivity occured at "
WARNED = b"Warning: Inactivity timeout in "


# The storm's line holds a few kilobytes each way, as a slow network's does: the door stops
# reading once its answers fill it, some 50 KB of questions into the storm rather than the
# 300 KB and more a socket pair's default buffers take, so a door starved on loaded cores
# still gets there well within the wait's deadline (once it did not, still reading slowly).
STORM_BUFFER = 16384


def small_line_call(board):
    """socket_pair_call's call on a line whose buffers hold STORM_BUFFER each way."""
    wiring, door_end, caller_end = s.socket_line(telnet=True, term="ansi-bbs")
    for end in (door_end, caller_end):
        end.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, STORM_BUFFER)
    door = board.piped_door(pass_fds=(door_end.fileno(),), VASKOR_COM1=wiring,
                            VASKOR_CONSOLE="none")
    door_end.close()
    return door, s.Caller(caller_end, telnet=True)


def storm():
    with s.remote_board() as board:
        s.plain_config(board)
        door, caller = small_line_call(board)
        try:
            end = caller.expect(s.menu_bytes(board))
            caller.sock.setblocking(False)
            chunk = QUESTION * 20000
            sent = 0
            unread = []

            def held_off():
                """Asks as fast as the line takes it; true once the line has taken nothing
                for a while and what the door has not read stays unread (it has stopped
                reading this caller)."""
                nonlocal sent
                before = sent
                try:
                    while True:
                        sent += caller.sock.send(chunk[sent % len(QUESTION):])
                except BlockingIOError:
                    pass
                if sent != before:
                    unread.clear()
                unread.append(s.unread_by_door(caller.sock))
                return len(unread) > 25 and unread[-1] == unread[0] > 0

            s.wait_for(held_off, lambda: "the door to stop reading: %d sent, unread %r"
                       % (sent, unread[-5:]))
            caller.sock.setblocking(True)
            # The caller reads again: the door takes all it was sent, then the question the
            # full line cut is finished, and the key sent: every question is answered, and
            # the key.
            caller.until(lambda: s.unread_by_door(caller.sock) == 0, "the door to read again")
            cut = sent % len(QUESTION)
            caller.send((QUESTION[cut:] if cut else b"") + b"3")
            asked = (sent + len(QUESTION) - 1) // len(QUESTION)
            caller.until(lambda: caller.raw.count(ANSWER) >= asked, "every question answered")
            assert caller.raw.count(ANSWER) == asked, (caller.raw.count(ANSWER), asked)
            prompt = caller.expect(PROMPT, since=end)
            caller.send(b" ")
            caller.expect(s.menu_bytes(board), since=prompt)
            caller.send(b"\x1b")
            assert door.wait() == 0
        finally:
            door.kill()
            caller.close()


def stalled_caller():
    # What ends the call, the minutes the record gives (None: as the board has them), the
    # door's clock and its rate, and the minutes written back (None: fewer than before by at
    # least the bound's three). The held send looks at the time limit only once the line has
    # filled, and the record gets the minutes left when it is written: for exactly 0, the
    # bulletin must fill the line and the door end within the minute the limit runs out in
    # (a minute later is -1, what the stall bound would leave). At rate 30 that minute is 2 s,
    # which a sanitized door keeps on a fraction of a loaded core; at 120 it was half a second,
    # and a starved door wrote -1 or -2.
    cases = [
        ("the stall bound", None, "2026-12-23 10:00:00", "120", None),
        ("the time limit", 2, "2026-12-23 10:00:30", "30", 0),
    ]
    for what, minutes, clock, rate, written in cases:
        with s.remote_board() as board:
            s.plain_config(board)
            board.write("BULLS/BULL3.ANS", s.LONG_BULLETIN)
            if minutes is not None:
                board.set_door_info(TimeLeft=minutes)
            before = s.time_left(board.read("PCEDOOR.DA0"))
            door, caller = s.socket_pair_call(board, VASKOR_CLOCK=clock, VASKOR_CLOCK_RATE=rate)
            try:
                end = caller.expect(s.menu_bytes(board))
                caller.send(b"3")
                # The caller reads no more: the line fills and the door's output is held.
                code = door.wait()
                assert code == 0, "%s: exit %d" % (what, code)
                assert door.stdout == b"", "%s: %r" % (what, door.stdout)
                after = s.time_left(board.read("PCEDOOR.DA0"))
                if written is None:
                    assert before - after >= 3, "%s: %d -> %d" % (what, before, after)
                else:
                    assert after == written, "%s: %d -> %d" % (what, before, after)
                # The door has hung up; the caller reads what the line still held: part of
                # the bulletin, nothing of the ending.
                rest = caller.read_to_end()[end:]
                assert EXPIRED not in rest and INACTIVE not in rest, what
                assert b"line 000000" in rest, what
            finally:
                door.kill()
                caller.close()


def minutes_run_past_zero():
    """Two minutes left and a bulletin that takes far longer than that on the door's clock:
    the key wait after it finds the minutes below zero and ends the call at once (or, should
    the caller lag while they run out, the held send does). A limit skipped would leave the
    caller at the prompt until the inactivity warning and timeout."""
    with s.remote_board() as board:
        s.plain_config(board)
        board.write("BULLS/BULL3.ANS", s.LONG_BULLETIN * 3)
        board.set_door_info(TimeLeft=2)
        door, caller = s.socket_pair_call(board, VASKOR_CLOCK="2026-12-23 10:00:00",
                                          VASKOR_CLOCK_RATE="120")
        try:
            end = caller.expect(s.menu_bytes(board))
            caller.send(b"3")
            screen = caller.read_to_end()[end:]  # until the door hangs up
            assert door.wait() == 0
            assert WARNED not in screen and INACTIVE not in screen, "the time limit was skipped"
            assert s.time_left(board.read("PCEDOOR.DA0")) <= 0
        finally:
            door.kill()
            caller.close()


storm()
stalled_caller()
minutes_run_past_zero()
print("ok")
