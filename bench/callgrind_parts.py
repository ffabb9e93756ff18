"""A callgrind profile of the door, its instructions shared out among the parts of the house
by the source file each instruction comes from.

An instruction of the door's own code counts for the part whose file it is in; one inlined
from a library header (std::vector's, say) for the part of the function it was inlined into.
A call from the door's code into a library (malloc, memcpy, send's wrapper) counts whole, with
all it costs inside the library, for the calling line's part. What is left of the total (the
dynamic loader, the C library's start and exit) is "the rest"."""
import os
import re

# The parts, each with the source paths (relative to the checkout, a prefix of the path) that
# belong to it; the first part whose prefix matches takes the file.
PARTS = [
    ("the 16550 model", ["platform/linux/machine/uart16550", "platform/linux/machine/com_ports",
                         "platform/linux/machine/line.h", "platform/linux/machine/serial_",
                         "platform/linux/machine/fossil_service"]),
    ("CPU pins and PIC", ["platform/linux/machine/cpu", "platform/linux/machine/pic8259",
                          "platform/linux/machine/port_bus", "platform/linux/machine/interrupt",
                          "platform/linux/machine/tick_clock", "platform/linux/machine/idle",
                          "platform/cpu.h", "platform/linux/machine/real_memory"]),
    ("the driver", ["comm/", "modem/"]),
    ("the kit's writers", ["kit/output/", "kit/core/carrier.h", "kit/core/send_wait"]),
    ("the emulator and local screen", ["kit/console/", "platform/linux/machine/text_screen",
                                       "platform/linux/terminal/", "platform/linux/console/"]),
    ("the host line", ["platform/linux/lines/", "platform/linux/runtime/host_events"]),
    ("the file's reads (kit and DOS)", ["kit/core/shared_text_file", "platform/linux/dos/"]),
    ("the rest of the door", [""]),
]
REST = "the rest"

# Headers the build copies into build/include/<target>/ for each layer's view.
COPIED_HEADER = re.compile(r"^build[^/]*/include/[^/]+/")


def part_of(path, root):
    """The part a source file belongs to, or None for a file outside the checkout."""
    if not path.startswith(root + "/"):
        return None
    relative = COPIED_HEADER.sub("", path[len(root) + 1:])
    for part, prefixes in PARTS:
        if any(relative.startswith(prefix) for prefix in prefixes):
            return part
    return None


class Profile:
    """The instructions of one callgrind output file, by part."""

    def __init__(self, path, root):
        self.total = 0
        self.parts = {part: 0 for part, _ in PARTS}
        self._root = os.path.realpath(root)
        self._names = {"file": {}, "fn": {}}
        self._read(path)

    def _name(self, kind, value):
        """A compressed name: "(n) name" defines n, "(n)" refers to it."""
        match = re.match(r"\((\d+)\)(?: (.*))?$", value)
        if not match:
            return value
        number, name = match.groups()
        if name is not None:
            self._names[kind][number] = name
        return self._names[kind].get(number, "???")

    def _read(self, path):
        function_part = None  # the part of the current function's own file
        line_part = None  # the part of the file the current cost lines come from
        callee_outside = None  # whether the call on the next cost line leaves the door's code
        call_line = False
        with open(path) as f:
            for line in f:
                if line.startswith(("summary:", "totals:")):
                    self.total = max(self.total, int(line.split()[1]))
                    continue
                key, _, value = line.rstrip("\n").partition("=")
                if key in ("fl", "fi", "fe"):
                    part = part_of(self._name("file", value), self._root)
                    if key == "fl":
                        function_part = part
                    line_part = part or function_part
                    continue
                if key in ("cfi", "cfl"):
                    callee_outside = part_of(self._name("file", value), self._root) is None
                    continue
                if key == "fn":
                    self._name("fn", value)
                    line_part = function_part
                    continue
                if key == "cfn":
                    self._name("fn", value)
                    continue
                if key == "calls":
                    call_line = True
                    if callee_outside is None:  # no file named: the caller's own
                        callee_outside = function_part is None
                    continue
                fields = line.split()
                if not fields or not (fields[0][0].isdigit() or fields[0][0] in "+-*"):
                    continue
                cost = int(fields[1]) if len(fields) > 1 else 0
                if call_line:
                    # The inclusive cost of a call: the door's code charges what it calls
                    # outside itself; a call within the door is counted where it runs.
                    if callee_outside and line_part:
                        self.parts[line_part] += cost
                    call_line = False
                    callee_outside = None
                elif line_part:
                    self.parts[line_part] += cost

    def rest(self):
        return self.total - sum(self.parts.values())
