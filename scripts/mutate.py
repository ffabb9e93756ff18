#!/usr/bin/env python3
"""Mutation runs: small faults injected one at a time, each rebuilt and tested.

A developers' tool for finding what the suite lets through (CI does not run it, and it
enforces no score). Each mutant is written into a copy of the checkout in a build folder of
its own (build-mutate/ by default: the working files are never touched, so work and builds
go on beside it), rebuilt incrementally, and run against every unit-test binary whole (the
module's own binary first, each stopping at its first failure), then against the end-to-end
tests that exercise the module. A mutant nothing fails is a survivor and is reported with
its line.

    scripts/mutate.py kit/output/colour_codes.cpp            every mutant of the file
    scripts/mutate.py kit/sysop --sample 20 --seed 7         20 of the folder's, drawn by seed
    scripts/mutate.py 'kit/console/emulator*' --sample 30    of the files the pattern matches
    scripts/mutate.py --list scripts/mutants/listed.tsv      named mutants, one a line
    scripts/mutate.py kit/core/time_limit.cpp --dry-run      what would be run
    scripts/mutate.py --list ... --sanitize                  built with ASan and UBSan

A named mutant is a line of four tab-separated fields: the file, a piece of text that finds
the line (its first line holding it, or with "A >> B" the first holding B after the first
holding A; found again wherever the code moves), the text on that
line to replace (its first occurrence) and its replacement, which may be empty (a deleted
call). Blank lines and lines starting with # are skipped.

--e2e REGEX chooses the end-to-end tests (a CTest regular expression); without it a table
below names those of the module's folder. Run scripts/test.sh once first: it installs what
the build needs.
"""

import argparse
import filecmp
import os
import random
import re
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The end-to-end tests that exercise the code of a folder (the longest prefix wins).
E2E_BY_FOLDER = [
    ("kit/console/", "e2e_terminal_screen|e2e_door_local_call|e2e_attached_console"),
    ("kit/core/", "e2e_door_local_call|e2e_door_remote_call|e2e_door_clock|e2e_hostile_files"),
    ("kit/output/", "e2e_door_local_call|e2e_door_remote_call|e2e_hostile_files"),
    ("kit/shell/", "e2e_shell_alt_j|e2e_sysop_exits"),
    ("kit/sysop/", "e2e_sysop_exits|e2e_sysop_terminal_keys|e2e_shell_alt_j|e2e_door_local_call"),
    ("comm/", "e2e_serial_call|e2e_serial_line_details|e2e_door_remote_call"),
    ("modem/", "e2e_serial_call"),
    ("platform/linux/console/", "e2e_console_modes|e2e_attached_console|e2e_terminal_screen"),
    ("platform/linux/lines/", "e2e_terminal_profiles|e2e_door_remote_call|e2e_serial_clients"),
    ("platform/linux/machine/", "e2e_serial_call|e2e_serial_line_details|e2e_door_remote_call"),
    ("platform/", "e2e_door_local_call|e2e_door_remote_call"),
    ("tools/quendril-console", "e2e_attached_console|e2e_console_modes"),
    ("tools/", "e2e_launcher|e2e_dropfile"),
    ("app/", "e2e_door_local_call|e2e_door_remote_call|e2e_door_command_line"),
]

# The unit-test binary of a source folder: the tests mirror the folders they test.
UNIT_BY_FOLDER = [
    ("kit/console/", "test_kit_console"),
    ("kit/core/", "test_kit_core"),
    ("kit/output/", "test_kit_output"),
    ("kit/shell/", "test_kit_shell"),
    ("kit/sysop/", "test_kit_sysop"),
    ("comm/", "test_comm"),
    ("modem/", "test_modem"),
    ("platform/linux/console/", "test_platform_console"),
    ("platform/linux/lines/", "test_platform_profiles"),
    ("platform/linux/machine/", "test_platform_devices"),
    ("platform/linux/dos/", "test_platform_dos"),
    ("platform/linux/boot/", "test_platform_boot"),
    ("tools/", "test_tools"),
]

UNIT_LIMIT_SECONDS = 60  # a whole binary takes seconds: a mutant that makes one hang is caught
E2E_LIMIT_SECONDS = 300


@dataclass
class Mutant:
    path: str  # relative to the checkout
    line: int  # 1-based, in the file as it is now
    column: int  # 0-based offset of the replaced text on the line
    old: str
    new: str
    text: str = ""  # the line as it was, for the report

    def describe(self) -> str:
        new = self.new if self.new else "(deleted)"
        return f"{self.path}:{self.line}: {self.old!r} -> {new!r}"


def longest_prefix(table, path):
    hits = [(prefix, value) for prefix, value in table if path.startswith(prefix)]
    return max(hits, key=lambda hit: len(hit[0]))[1] if hits else None


# --- Mutants from a list ------------------------------------------------------------------


def named_mutants(list_file: Path):
    mutants = []
    for number, text in enumerate(list_file.read_text().splitlines(), 1):
        if not text.strip() or text.startswith("#"):
            continue
        fields = text.split("\t")
        if len(fields) != 4:
            sys.exit(f"{list_file}:{number}: four tab-separated fields expected")
        path, finder, old, new = fields
        lines = (ROOT / path).read_text().splitlines()
        start = 0
        *anchors, finder = finder.split(" >> ")
        for anchor in anchors:
            start = next((i for i in range(start, len(lines)) if anchor in lines[i]), len(lines))
        found = [i for i in range(start, len(lines)) if finder in lines[i]]
        if not found:
            sys.exit(f"{list_file}:{number}: no line of {path} holds {finder!r}")
        line = lines[found[0]]
        column = line.find(old)
        if column < 0:
            sys.exit(f"{list_file}:{number}: {path}:{found[0] + 1} does not hold {old!r}")
        mutants.append(Mutant(path, found[0] + 1, column, old, new, line))
    return mutants


# --- Generated mutants --------------------------------------------------------------------

# Operator swaps, tried at every place outside comments, strings and preprocessor lines.
SWAPS = [
    (r"&&", "||"),
    (r"\|\|", "&&"),
    (r"==", "!="),
    (r"!=", "=="),
    (r"(?<![<-])<=", "<"),
    (r"(?<![<>-])>=", ">"),
    (r"(?<![<\w:])<(?![<=])", "<="),  # not a template's or a shift's
    (r"(?<![->=:])>(?![>=])", ">="),
    (r"\+\+", "--"),
    (r"--", "++"),
    (r"(?<=[\w)\]] )\+(?= )", "-"),
    (r"(?<=[\w)\]] )-(?= )", "+"),
    (r"\+=", "-="),
    (r"-=", "+="),
    (r"!(?!=)", ""),
    (r"\btrue\b", "false"),
    (r"\bfalse\b", "true"),
]
INTEGER = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+)(?![\w.'])")
# A statement that is a call or an assignment (a declaration would not build without it).
STATEMENT = re.compile(r"^\s*(?!return\b|case\b|default\b|break\b|using\b)"
                       r"[\w:.\->\[\]()*]+\s*(\(|[-+|&]?=[^=]).*;\s*$")


def code_only(line: str, in_comment: bool):
    """The line with comments and literals blanked out (same length), and whether a block
    comment runs on past its end."""
    out = []
    i = 0
    while i < len(line):
        if in_comment:
            end = line.find("*/", i)
            if end < 0:
                out.append(" " * (len(line) - i))
                return "".join(out), True
            out.append(" " * (end + 2 - i))
            i = end + 2
            in_comment = False
        elif line.startswith("//", i):
            out.append(" " * (len(line) - i))
            break
        elif line.startswith("/*", i):
            in_comment = True
        elif line[i] in "\"'":
            quote = line[i]
            j = i + 1
            while j < len(line) and line[j] != quote:
                j += 2 if line[j] == "\\" else 1
            out.append(quote + " " * (min(j, len(line)) - i - 1) + (quote if j < len(line) else ""))
            i = j + 1
        else:
            out.append(line[i])
            i += 1
    return "".join(out)[: len(line)], in_comment


def generated_mutants(path: str):
    mutants = []
    in_comment = False
    for number, line in enumerate((ROOT / path).read_text().splitlines(), 1):
        code, in_comment = code_only(line, in_comment)
        stripped = code.strip()
        if not stripped or stripped.startswith("#") or stripped.startswith("static_assert"):
            continue
        for pattern, new in SWAPS:
            for match in re.finditer(pattern, code):
                mutants.append(Mutant(path, number, match.start(), match.group(0), new, line))
        for match in INTEGER.finditer(code):
            text = match.group(0)
            octal = len(text) > 1 and text[0] == "0" and text[1] not in "xX"
            value = int(text, 8 if octal else 0)
            other = value + 1 if value != 1 else 0
            new = hex(other) if text.lower().startswith("0x") else \
                "0" + oct(other)[2:] if octal else str(other)
            mutants.append(Mutant(path, number, match.start(), text, new, line))
        if STATEMENT.match(code):
            body = line.strip()
            mutants.append(Mutant(path, number, line.find(body), body, "", line))
    return mutants


def sources_of(target: str):
    if any(c in target for c in "*?["):
        found = sorted(str(p.relative_to(ROOT)) for p in ROOT.glob(target) if p.is_file())
        if not found:
            sys.exit(f"{target}: matches no file in {ROOT}")
        return found
    full = ROOT / target
    if full.is_file():
        return [target]
    if not full.is_dir():
        sys.exit(f"{target}: no such file or folder in {ROOT}")
    return sorted(str(p.relative_to(ROOT)) for p in full.rglob("*")
                  if p.suffix in (".cpp", ".h") and p.is_file())


# --- The copy, the build and the runs ------------------------------------------------------


class Workbench:
    def __init__(self, build: Path, jobs: int, log, sanitize: bool):
        self.build = build
        self.sanitize = sanitize
        self.copy = build / "source"
        self.out = build / "build"
        self.jobs = jobs
        self.log = log

    def say(self, text: str):
        print(text, flush=True)
        self.log.write(text + "\n")
        self.log.flush()

    def refresh_copy(self):
        """The checkout's tracked files and its uncommitted changes, copied where they
        differ (an unchanged file keeps its time, so the build stays incremental)."""
        files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=ROOT,
                               check=True, capture_output=True).stdout.decode().split("\0")
        names = set(filter(None, files))
        # A file gone from the checkout goes from the copy too (a folder's globs would find it).
        if self.copy.is_dir():
            for kept in [p for p in self.copy.rglob("*") if p.is_file()]:
                if str(kept.relative_to(self.copy)) not in names:
                    kept.unlink()
        for name in names:
            source = ROOT / name
            if not source.is_file():
                continue
            target = self.copy / name
            if target.is_file() and filecmp.cmp(source, target, shallow=False):
                continue
            target.parent.mkdir(parents=True, exist_ok=True)
            # A fresh time, not the checkout's: an older one would leave the build's objects
            # of the copy's last version standing.
            shutil.copyfile(source, target)
            shutil.copymode(source, target)

    def configure(self):
        if (self.out / "CMakeCache.txt").is_file():
            return
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        subprocess.run(["cmake", "-S", str(self.copy), "-B", str(self.out), *generator,
                        "-DBUILD_TESTING=ON", "-DVASKOR_BENCHMARKS=OFF",
                        f"-DVASKOR_SANITIZE={'ON' if self.sanitize else 'OFF'}"], check=True,
                       stdout=subprocess.DEVNULL)

    def compile(self) -> bool:
        done = subprocess.run(["cmake", "--build", str(self.out), f"-j{self.jobs}"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            self.log.write(done.stdout.decode(errors="replace")[-3000:] + "\n")
        return done.returncode == 0

    def unit_binaries(self, first):
        binaries = sorted(p for p in (self.out / "tests").glob("test_*")
                          if p.is_file() and os.access(p, os.X_OK))
        binaries.sort(key=lambda p: p.name != first)
        return binaries

    def environment(self):
        env = dict(os.environ, VASKOR_CONSOLE="none", QUENDRIL_BUILD=str(self.out),
                   QUENDRIL_SOURCE=str(self.copy), PYTHONDONTWRITEBYTECODE="1")
        return env

    def run_units(self, first):
        """The first unit binary that fails, with its first failed test; None when all pass."""
        for binary in self.unit_binaries(first):
            try:
                done = subprocess.run([str(binary), "--gtest_fail_fast", "--gtest_brief=1"],
                                      cwd=self.out / "tests", env=self.environment(),
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, timeout=UNIT_LIMIT_SECONDS)
            except subprocess.TimeoutExpired:
                return f"{binary.name} (hung)"
            if done.returncode != 0:
                text = done.stdout.decode(errors="replace")
                failed = re.findall(r"^\[  FAILED  \] (\S+)", text, re.M)
                return f"{binary.name} {failed[0] if failed else '(exit ' + str(done.returncode) + ')'}"
        return None

    def run_e2e(self, regex):
        if not regex:
            return None
        done = subprocess.run(["ctest", "--test-dir", str(self.out), "-R", regex,
                               "--stop-on-failure", f"-j{self.jobs}", "--timeout",
                               str(E2E_LIMIT_SECONDS)], env=self.environment(),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode == 0:
            return None
        text = done.stdout.decode(errors="replace")
        failed = re.findall(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.+\**(?:Failed|Timeout|Exception)",
                            text, re.M)
        return failed[0] if failed else "ctest failed"


def run(bench: Workbench, mutants, e2e_override):
    bench.refresh_copy()
    bench.configure()
    bench.say(f"Building the unmutated copy in {bench.out}...")
    if not bench.compile():
        sys.exit("The unmutated build fails: see the log.")
    baseline_units = bench.run_units("")
    if baseline_units:
        sys.exit(f"The unmutated suite fails already: {baseline_units}")
    counts = {"caught": 0, "survived": 0, "not built": 0}
    survivors = []
    for number, mutant in enumerate(mutants, 1):
        target = bench.copy / mutant.path
        original = target.read_bytes()
        lines = original.decode().split("\n")
        line = lines[mutant.line - 1]
        lines[mutant.line - 1] = (line[: mutant.column] + mutant.new +
                                  line[mutant.column + len(mutant.old):])
        started = time.monotonic()
        try:
            target.write_bytes("\n".join(lines).encode())
            if not bench.compile():
                verdict = "not built"
            else:
                unit = longest_prefix(UNIT_BY_FOLDER, mutant.path) or ""
                regex = e2e_override if e2e_override is not None else \
                    longest_prefix(E2E_BY_FOLDER, mutant.path)
                caught_by = bench.run_units(unit) or bench.run_e2e(regex)
                verdict = f"caught by {caught_by}" if caught_by else "SURVIVED"
        finally:
            target.write_bytes(original)
            # Older than the mutant's build, so the next build compiles it again.
            os.utime(target, (time.time(), time.time()))
        seconds = time.monotonic() - started
        bench.say(f"[{number}/{len(mutants)}] {mutant.describe()}: {verdict} ({seconds:.0f} s)")
        key = "caught" if verdict.startswith("caught") else \
            "not built" if verdict == "not built" else "survived"
        counts[key] += 1
        if key == "survived":
            survivors.append(mutant)
    bench.compile()
    bench.say(f"{counts['caught']} caught, {counts['survived']} survived, "
              f"{counts['not built']} did not build")
    for mutant in survivors:
        bench.say(f"  survivor {mutant.describe()}\n    {mutant.text.strip()}")
    return 1 if survivors else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("target", nargs="?",
                        help="a source file or folder of the checkout, or a pattern of files")
    parser.add_argument("--list", type=Path, help="named mutants, one a line (see --help)")
    parser.add_argument("--sample", type=int, help="this many of the generated mutants")
    parser.add_argument("--seed", type=int, default=1, help="the draw of --sample")
    parser.add_argument("--e2e", help="CTest regex of the end-to-end tests (empty: none)")
    parser.add_argument("--build", type=Path,
                        help="the build folder (default build-mutate, or build-mutate-asan)")
    parser.add_argument("--sanitize", action="store_true",
                        help="under ASan and UBSan, as the suite also runs: an access past an "
                        "array shows there")
    parser.add_argument("--log", type=Path, help="where the run is written (default in --build)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--only", help="only the mutants of files whose path holds this")
    parser.add_argument("--dry-run", action="store_true", help="list the mutants and stop")
    args = parser.parse_args()
    if bool(args.target) == bool(args.list):
        parser.error("a file or folder, or --list, is needed (one of them)")

    if args.list:
        mutants = named_mutants(args.list)
    else:
        mutants = [m for path in sources_of(args.target) for m in generated_mutants(path)]
        if args.sample is not None and args.sample < len(mutants):
            mutants = sorted(random.Random(args.seed).sample(mutants, args.sample),
                             key=lambda m: (m.path, m.line, m.column))
    if args.only:
        mutants = [m for m in mutants if args.only in m.path]
    if args.dry_run:
        for mutant in mutants:
            print(mutant.describe())
        return 0
    if args.build is None:
        args.build = ROOT / ("build-mutate-asan" if args.sanitize else "build-mutate")
    args.build.mkdir(parents=True, exist_ok=True)
    log_path = args.log or args.build / "mutate.log"
    with open(log_path, "a") as log:
        bench = Workbench(args.build.resolve(), args.jobs, log, args.sanitize)
        bench.say(f"Mutation run {time.strftime('%Y-%m-%d %H:%M:%S')}: "
                  f"{len(mutants)} mutants (log {log_path})")
        return run(bench, mutants, args.e2e)


if __name__ == "__main__":
    sys.exit(main())
