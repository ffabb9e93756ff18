#!/usr/bin/env python3
"""The README's Quick start on a fresh Debian 12 and on a fresh Debian 13: a minimal root
(debootstrap minbase, plus git and sudo) of each in which a clean clone of this checkout's HEAD
runs the two Quick start commands, as three users would:

  root      scripts/demo.sh in a terminal (Esc once the menu is up), then scripts/test.sh;
            both exit 0, and afterwards nothing is missing that either would install.
  sudo      the same as a user whom sudo lets install without a password, and the demo run
            again through sudo leaves nothing in the checkout that is not the user's.
  no sudo   a user without sudo: each command stops with the exact command to run as root;
            run as root, it lets scripts/demo.sh go through.

The whole suite runs once a release: as root on the first (Debian 12), as the sudo user on
the second (Debian 13), so it runs both as root and as a user (a few tests take another path
as root) and is built by both compilers, without a compiler warning (GCC 12, GCC 14). In the
release's other row scripts/test.sh's install step runs alone, as that row's user (root
directly, or through sudo), and then nothing may be missing: a second run of the same build
and suite in the same release differed only in its user, and the other release has that user.

FRESH_MACHINE_SUITES names the releases (default "bookworm trixie"). Every row of a release
starts from the same cached root, kept in QUENDRIL_CI_CACHE (/var/cache/quendril-ci) once made,
with the packages apt downloaded. The mirror is the one this machine's own apt sources name for
Debian. The whole check is bounded by FRESH_MACHINE_MINUTES (default 60): reaching the bound
fails it. Needs root; the host's own system and apt state are not touched
(the roots are chroots in a private mount namespace under /var/tmp)."""
import fcntl
import glob
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.dont_write_bytecode = True
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from e2e import Terminal  # noqa: E402

SUITES = os.environ.get("FRESH_MACHINE_SUITES", "bookworm trixie").split()
CACHE = os.environ.get("QUENDRIL_CI_CACHE", "/var/cache/quendril-ci")
MINUTES = float(os.environ.get("FRESH_MACHINE_MINUTES", "60"))
PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
TIOCGPTN, TIOCSPTLCK = 0x80045430, 0x40045431

started = time.monotonic()


class Overtime(Exception):
    pass


class Release:
    """A Debian release the rows run on: its cached root and its downloaded packages."""

    def __init__(self, suite):
        self.suite = suite
        self.base = os.path.join(CACHE, "debian-%s-minbase-git-sudo.tar" % suite)
        self.archives = os.path.join(CACHE, "apt-archives-%s" % suite)


def left():
    """Seconds until the bound; reaching it fails the check."""
    remaining = started + MINUTES * 60 - time.monotonic()
    if remaining <= 0:
        raise Overtime()
    return remaining


def say(text):
    print("fresh machine: %s" % text, flush=True)


def run(command, check=True, **kwargs):
    """A command run to its end within the bound (its whole process group ended at the bound)."""
    proc = subprocess.Popen(command, start_new_session=True, **kwargs)
    try:
        proc.wait(timeout=left())
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        raise Overtime()
    if check and proc.returncode != 0:
        raise AssertionError("%s: exit code %d" % (" ".join(command), proc.returncode))
    return proc.returncode


# The mirror.

def apt_entries():
    """(type, uri, suite, components) of every entry of this machine's apt sources, both in
    the one-line and in the deb822 form."""
    for name in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        if not os.path.exists(name):
            continue
        for line in open(name):
            words = re.sub(r"\[[^]]*\]", " ", line.split("#", 1)[0]).split()
            if len(words) >= 3:
                yield words[0], words[1], words[2], words[3:]
    for name in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        for stanza in re.split(r"\n\s*\n", open(name).read()):
            fields = {}
            for line in stanza.splitlines():
                if ":" in line and not line.startswith(("#", " ", "\t")):
                    key, value = line.split(":", 1)
                    fields[key.strip().lower()] = value.split()
            if fields.get("enabled", ["yes"])[0].lower() == "no":
                continue
            for kind in fields.get("types", []):
                for uri in fields.get("uris", []):
                    for suite in fields.get("suites", []):
                        yield kind, uri, suite, fields.get("components", [])


def debian_mirror():
    """The Debian mirror this machine's apt sources use for its own release."""
    release = dict(line.rstrip("\n").split("=", 1) for line in open("/etc/os-release") if "=" in line)
    codename = release.get("VERSION_CODENAME", "").strip('"')
    if release.get("ID", "").strip('"') != "debian" or not codename:
        raise AssertionError("not a Debian machine: no Debian mirror to take")
    for kind, uri, suite, components in apt_entries():
        if kind == "deb" and suite == codename and "main" in components:
            return uri
    raise AssertionError("no Debian mirror for %s main in this machine's apt sources" % codename)


# The roots.

def base_root(work, release):
    """The release's cached minimal root, made first when the machine has none."""
    if os.path.exists(release.base):
        say("the cached Debian root %s" % release.base)
        return
    mirror = debian_mirror()
    say("making a Debian %s root (debootstrap minbase) from %s" % (release.suite, mirror))
    os.makedirs(CACHE, exist_ok=True)
    target = os.path.join(work, "debootstrap")
    run(["debootstrap", "--variant=minbase", "--include=git,sudo,ca-certificates",
         release.suite, target, mirror], stdout=subprocess.DEVNULL)
    partial = release.base + ".part"
    run(["tar", "-C", target, "--numeric-owner", "-cf", partial, "."])
    os.rename(partial, release.base)
    remove_tree(target)


def mount(*args):
    run(["mount"] + list(args))


def make_devices(root):
    """A /dev of the root's own: the usual character devices, and a pseudo-terminal instance
    nobody else uses."""
    dev = os.path.join(root, "dev")
    mount("-t", "tmpfs", "-o", "mode=755,nosuid", "dev", dev)
    for name, major, minor in [("null", 1, 3), ("zero", 1, 5), ("full", 1, 7),
                               ("random", 1, 8), ("urandom", 1, 9), ("tty", 5, 0)]:
        os.mknod(os.path.join(dev, name), 0o666 | stat.S_IFCHR, os.makedev(major, minor))
        os.chmod(os.path.join(dev, name), 0o666)
    for name in ("pts", "shm"):
        os.mkdir(os.path.join(dev, name))
    mount("-t", "devpts", "-o", "newinstance,ptmxmode=0666,mode=0620,gid=5", "devpts",
          os.path.join(dev, "pts"))
    mount("-t", "tmpfs", "-o", "mode=1777,nosuid,nodev", "shm", os.path.join(dev, "shm"))
    os.symlink("pts/ptmx", os.path.join(dev, "ptmx"))
    os.symlink("/proc/self/fd", os.path.join(dev, "fd"))
    for n, name in enumerate(("stdin", "stdout", "stderr")):
        os.symlink("/proc/self/fd/%d" % n, os.path.join(dev, name))


class Root:
    """A fresh copy of a release's base root, mounted for use, with its users."""

    def __init__(self, work, name, release):
        self.dir = os.path.join(work, name)
        self.release = release

    def __enter__(self):
        try:
            self.prepare()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def prepare(self):
        os.makedirs(self.dir)
        run(["tar", "-C", self.dir, "--numeric-owner", "-xf", self.release.base])
        mount("-t", "proc", "proc", os.path.join(self.dir, "proc"))
        make_devices(self.dir)
        os.makedirs(self.release.archives, exist_ok=True)
        mount("--bind", self.release.archives, os.path.join(self.dir, "var/cache/apt/archives"))
        shutil.copy("/etc/resolv.conf", os.path.join(self.dir, "etc/resolv.conf"))
        with open(os.path.join(self.dir, "etc/hosts"), "w") as f:
            f.write("127.0.0.1 localhost\n127.0.1.1 %s\n::1 localhost\n" % os.uname().nodename)

    def path(self, name):
        return os.path.join(self.dir, name.lstrip("/"))

    def as_root(self, command, **kwargs):
        return run(["chroot", self.dir, "/usr/bin/env", "-i", "PATH=" + PATH, "HOME=/root",
                    "/bin/sh", "-c", command], stdin=subprocess.DEVNULL, **kwargs)

    def add_user(self, user, sudo):
        self.as_root("useradd -m -s /bin/bash %s" % user)
        if sudo:
            with open(self.path("etc/sudoers.d/" + user), "w") as f:
                f.write("%s ALL=(ALL) NOPASSWD: ALL\n" % user)
            os.chmod(self.path("etc/sudoers.d/" + user), 0o440)

    def clone(self, user, bundle):
        """A clean clone of HEAD in the user's home, made by the user."""
        shutil.copy(bundle, self.path("tmp/quendril.bundle"))
        os.chmod(self.path("tmp/quendril.bundle"), 0o644)
        self.login(user, "git clone -q /tmp/quendril.bundle quendril")

    def login_command(self, user, command):
        # A login shell: the user's own environment, as a newcomer has it.
        return ["chroot", self.dir, "/usr/bin/env", "-i", "PATH=" + PATH, "TERM=xterm",
                "/bin/su", "-l", user, "-c", command]

    def login(self, user, command, check=True, output=None):
        return run(self.login_command(user, command), check=check, stdin=subprocess.DEVNULL,
                   stdout=output, stderr=subprocess.STDOUT if output else None)

    def terminal(self):
        """A pseudo-terminal of the root's own devpts, 80 by 25: master and slave."""
        master = os.open(self.path("dev/pts/ptmx"), os.O_RDWR | os.O_NOCTTY)
        fcntl.ioctl(master, TIOCSPTLCK, struct.pack("i", 0))
        number = struct.unpack("i", fcntl.ioctl(master, TIOCGPTN, b"\0" * 4))[0]
        slave = os.open(self.path("dev/pts/%d" % number), os.O_RDWR | os.O_NOCTTY)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        return master, slave

    def close(self):
        """Ends whatever still runs in the root (a test's tmux server, say), then removes it."""
        for proc in glob.glob("/proc/[0-9]*"):
            try:
                if os.path.realpath(proc + "/root") == self.dir:
                    os.kill(int(proc[6:]), signal.SIGKILL)
            except OSError:
                pass
        subprocess.run(["umount", "--recursive", "--lazy", self.path("proc")], check=False)
        subprocess.run(["umount", "--recursive", "--lazy", self.path("dev")], check=False)
        subprocess.run(["umount", "--lazy", self.path("var/cache/apt/archives")], check=False)
        remove_tree(self.dir)


def remove_tree(path):
    # --one-file-system: nothing still mounted below is followed into.
    subprocess.run(["rm", "-rf", "--one-file-system", path], check=False)


# The Quick start commands.

def package_list(name):
    """A package list of the scripts (BUILD_PACKAGES, TEST_PACKAGES)."""
    return subprocess.run(["bash", "-c", 'source scripts/lib/setup.sh && echo "${%s[@]}"' % name],
                          cwd=SOURCE, stdout=subprocess.PIPE, text=True, check=True).stdout.split()


def in_terminal(root, user, command):
    """The command started in a new terminal of the root, as the user's login session:
    the process and the terminal's master side."""
    master, slave = root.terminal()

    def take_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    proc = subprocess.Popen(root.login_command(user, command), stdin=slave, stdout=slave,
                            stderr=slave, start_new_session=True, preexec_fn=take_terminal)
    os.close(slave)
    return proc, Terminal(master, name="%s's terminal" % user)


def finish(proc, screen):
    if proc.poll() is None:
        os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    os.close(screen.fd)


def demo_in_terminal(root, user, expect_install, script="scripts/demo.sh"):
    """scripts/demo.sh in a terminal: the menu, then Esc. Returns the seconds to the menu."""
    began = time.monotonic()
    proc, screen = in_terminal(root, user, "cd quendril && " + script)
    try:
        screen.expect_words(b"Welcome aboard", timeout=left())
        to_menu = time.monotonic() - began
        screen.type(b"\x1b")
        screen.expect(b"Quendril ended with exit code 0.", timeout=left())
        proc.wait(timeout=left())
    except subprocess.TimeoutExpired:
        raise Overtime()
    finally:
        finish(proc, screen)
    if proc.returncode != 0:
        raise AssertionError("scripts/demo.sh as %s: exit code %d" % (user, proc.returncode))
    installed = b"Installing " in screen.data
    if installed != expect_install:
        raise AssertionError("scripts/demo.sh as %s %s packages" %
                             (user, "installed no" if expect_install else "installed"))
    return to_menu


def stops_with_install_command(root, user, script, packages):
    """The script run by a user who cannot install: it stops with exit code 1 and the exact
    command that installs the packages. Returns that command."""
    proc, screen = in_terminal(root, user, "cd quendril && " + script)
    try:
        # The terminal may close a moment before the process is seen to have ended.
        screen.until(lambda: proc.poll() is not None or screen.closed, "ended", timeout=left())
        screen.settle(quiet=0.3, limit=5)
        proc.wait(timeout=left())
    except subprocess.TimeoutExpired:
        raise Overtime()
    finally:
        finish(proc, screen)
    shown = screen.data.decode("utf-8", "replace")
    expected = "apt-get update && apt-get install -y --no-install-recommends " + " ".join(packages)
    if proc.returncode != 1 or "Run as root:\r\n    %s\r\n" % expected not in shown:
        raise AssertionError("%s as %s (exit code %s) did not stop with %r:\n%s" %
                             (script, user, proc.returncode, expected, shown))
    return expected


# A compiler's warning as GCC and Clang print it: "file:line:column: warning: ...".
COMPILER_WARNING = re.compile(r"^\S+:\d+:\d+: warning: ", re.M)


def test_suite(root, user):
    """scripts/test.sh, its output kept in a log; returns the seconds it took."""
    log = os.path.join(os.path.dirname(root.dir), "%s-%s-test.log" % (root.release.suite, user))
    began = time.monotonic()
    with open(log, "wb") as out:
        code = root.login(user, "cd quendril && scripts/test.sh", check=False, output=out)
    took = time.monotonic() - began
    with open(log, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    if code != 0:
        raise AssertionError("scripts/test.sh as %s: exit code %d\n%s" % (user, code, text[-6000:]))
    warnings = [line for line in text.splitlines() if COMPILER_WARNING.match(line)]
    if warnings:
        raise AssertionError("scripts/test.sh as %s on %s: the build warned\n%s"
                             % (user, root.release.suite, "\n".join(warnings[:40])))
    summary = [line for line in text.splitlines() if "tests passed" in line]
    say("%s %s: %s" % (root.release.suite, user, summary[-1] if summary else "no summary"))
    return took


def test_packages(root, user):
    """scripts/test.sh's install step alone, as the user runs the script: what it needs that
    the root lacks, installed by root directly or through sudo."""
    root.login(user, "cd quendril && source scripts/lib/setup.sh && "
               "install_missing \"${BUILD_PACKAGES[@]}\" \"${TEST_PACKAGES[@]}\"")


def nothing_missing(root, user):
    missing = subprocess.run(
        root.login_command(user, "cd quendril && source scripts/lib/setup.sh && "
                           "missing_packages \"${BUILD_PACKAGES[@]}\" \"${TEST_PACKAGES[@]}\""),
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=left(), check=True).stdout
    if missing.strip():
        raise AssertionError("still missing after both commands: %r" % missing)


def row_with_install(work, release, bundle, name, user, sudo, whole_suite, times):
    name = "%s %s" % (release.suite, name)
    say("row %s: a clean clone as %s" % (name, user))
    with Root(work, name.replace(" ", "-"), release) as root:
        if user != "root":
            root.add_user(user, sudo)
        root.clone(user, bundle)
        times["%s: scripts/demo.sh to the menu" % name] = demo_in_terminal(root, user, True)
        if whole_suite:
            times["%s: scripts/test.sh" % name] = test_suite(root, user)
        else:
            test_packages(root, user)
            say("%s: scripts/test.sh's install step went through; its suite runs in the "
                "release's other row" % name)
        nothing_missing(root, user)
        # Run again, the demo installs nothing; run through sudo on the user's checkout, it
        # leaves nothing there that the user cannot rewrite.
        demo_in_terminal(root, user, False, "sudo scripts/demo.sh" if sudo else "scripts/demo.sh")
        not_owned = subprocess.run(root.login_command(user, "find quendril ! -user %s" % user),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   timeout=left(), check=True).stdout
        if not_owned:
            raise AssertionError("files in %s's checkout not %s's:\n%s"
                                 % (user, user, not_owned.decode()))


def row_without_sudo(work, release, bundle, times):
    user = "guest"
    name = "%s no sudo" % release.suite
    say("row %s: a clean clone as %s" % (name, user))
    with Root(work, name.replace(" ", "-"), release) as root:
        root.add_user(user, sudo=False)
        root.clone(user, bundle)
        build = sorted(set(package_list("BUILD_PACKAGES")))
        command = stops_with_install_command(root, user, "scripts/demo.sh", build)
        say("%s: scripts/demo.sh stopped with: %s" % (name, command))
        root.as_root(command, stdout=subprocess.DEVNULL)
        times["%s: scripts/demo.sh to the menu, once root had installed" % name] = \
            demo_in_terminal(root, user, expect_install=False)
        tests = sorted(set(package_list("TEST_PACKAGES")) - set(build))
        command = stops_with_install_command(root, user, "scripts/test.sh", tests)
        say("%s: scripts/test.sh stopped with: %s" % (name, command))


def main():
    if os.geteuid() != 0:
        sys.exit("fresh machine: needs root (debootstrap, chroot, mounts)")
    if os.environ.get("QUENDRIL_FRESH_NAMESPACE") != "1":
        # Mounts made in a mount namespace of its own vanish with it, whatever happens.
        os.environ["QUENDRIL_FRESH_NAMESPACE"] = "1"
        os.execvp("unshare", ["unshare", "--mount", "--propagation", "private",
                              sys.executable, os.path.abspath(__file__)])
    work = tempfile.mkdtemp(prefix="quendril-fresh-", dir="/var/tmp")
    times = {}
    try:
        bundle = os.path.join(work, "quendril.bundle")
        # Root reads a checkout that may be someone else's: git is told it is safe.
        git = ["git", "-c", "safe.directory=" + SOURCE, "-C", SOURCE]
        branch = subprocess.run(git + ["symbolic-ref", "-q", "--short", "HEAD"],
                                stdout=subprocess.PIPE, text=True).stdout.split()
        run(git + ["bundle", "create", "-q", bundle, "HEAD"] + branch)
        for number, release in enumerate(map(Release, SUITES)):
            base_root(work, release)
            # The whole suite as root on the first release, as the sudo user on the second.
            suite_as_root = number % 2 == 0
            row_with_install(work, release, bundle, "root", "root", False, suite_as_root, times)
            row_with_install(work, release, bundle, "sudo", "sysop", True, not suite_as_root,
                             times)
            row_without_sudo(work, release, bundle, times)
    except Overtime:
        say("reached its bound of %g minutes: failed" % MINUTES)
        sys.exit(1)
    except AssertionError as e:
        say("failed: %s" % e)
        if time.monotonic() - started >= MINUTES * 60:
            say("(it reached its bound of %g minutes)" % MINUTES)
        sys.exit(1)
    finally:
        remove_tree(work)
    for what, seconds in times.items():
        say("%-62s %4.0f s" % (what, seconds))
    say("passed in %.0f s" % (time.monotonic() - started))


if __name__ == "__main__":
    main()
