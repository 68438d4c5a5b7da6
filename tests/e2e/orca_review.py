#!/usr/bin/env python3
"""What the Orca screen reader presents of the two instruments.

Runs the real program under Xvfb with a private D-Bus session, the AT-SPI bus and Orca
(speech off, debug log on), walks Orca's flat review with the keypad keys a pupil uses, and
reads each presented braille line back from Orca's debug log. Both instruments must be
presented with their names and their values, and the values must follow the program.

usage: orca_review.py VELOMETRA [ARTIFACT_DIR]
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty

STARTUP_LIMIT_S = 60  # Orca loads Python, liblouis tables and its scripts: slow on a busy machine
FOCUS_LIMIT_S = 15  # before the focus is moved to wake Orca up
STEP_LIMIT_S = 20  # one key press until Orca has presented the line
BRAILLE_LINE = re.compile(r"BRAILLE LINE:\s+'(.*)'$")
# Flat review keys, desktop layout, NumLock off.
PREVIOUS_LINE, CURRENT_LINE, FLAT_REVIEW_OFF = "KP_Home", "KP_Up", "KP_Subtract"
END_OF_LINE = "$l"  # Orca's braille end-of-line mark, which flat review lines carry
DOUBLE_PRESS_S = 0.8
DIAL = re.compile(r"Simulazione Contagiri\W+(\d+)\b")
TANK = re.compile(r"Livello del serbatoio\W+(\d+) L\b")


class Failure(Exception):
    pass


class Session:
    """Xvfb, a D-Bus session, the AT-SPI bus, Orca and the program; torn down in reverse."""

    def __init__(self, program, workdir):
        self.program = program
        self.workdir = workdir
        self.log_path = os.path.join(workdir, "orca-debug.log")
        self.processes = []
        self.terminal = None
        self.copier = None
        self.env = dict(os.environ)
        for key in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY",
                    "SESSION_MANAGER", "XDG_SESSION_TYPE"):
            self.env.pop(key, None)
        # Fresh settings for Orca: nothing a user configured leaks in, nothing is left behind.
        for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                          ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                          ("XDG_RUNTIME_DIR", "runtime")):
            path = os.path.join(workdir, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[name] = path
        self.env["LANG"] = self.env["LC_ALL"] = "C.UTF-8"

    def spawn(self, name, argv, env=None, **kwargs):
        out = open(os.path.join(self.workdir, name + ".out"), "wb")
        process = subprocess.Popen(argv, env=env or self.env, stdout=kwargs.pop("stdout", out),
                                   stderr=out, stdin=subprocess.DEVNULL, start_new_session=True,
                                   **kwargs)
        self.processes.append((name, process))
        return process

    def start(self):
        read_fd, write_fd = os.pipe()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
                            "-nolisten", "tcp"], pass_fds=(write_fd,))
        os.close(write_fd)
        display = self.read_line(read_fd, "Xvfb to report its display")
        self.env["DISPLAY"] = ":" + display

        read_fd, write_fd = os.pipe()
        self.spawn("dbus", ["dbus-daemon", "--session", "--nofork",
                            "--print-address=%d" % write_fd], pass_fds=(write_fd,))
        os.close(write_fd)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.read_line(read_fd, "the D-Bus session")

        self.spawn("at-spi-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        self.spawn("orca", ["orca", "--replace", "--disable=speech",
                            "--debug-file=" + self.debug_terminal()])
        self.wait_for_line(0, lambda line: line == "Screen reader on.", STARTUP_LIMIT_S,
                           "Orca to start")

        program_env = dict(self.env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           QT_ACCESSIBILITY="1")
        mark = self.log_size()
        program = self.spawn("velometra", [self.program], env=program_env)
        focused = lambda line: "Start Simulazione push button" in line
        try:
            self.wait_for_line(mark, focused, FOCUS_LIMIT_S, "Orca to present the focused button")
        except Failure:
            # The window can take the focus before Qt has joined the accessibility bus, and
            # Orca then never hears of it: focus the window and move the focus out and back.
            windows = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                      str(program.pid)], env=self.env, capture_output=True,
                                     text=True, timeout=STEP_LIMIT_S).stdout.split()
            if not windows:
                raise Failure("Velometra shows no window")
            subprocess.run(["xdotool", "windowfocus", "--sync", windows[-1]], env=self.env,
                           timeout=STEP_LIMIT_S)
            mark = self.log_size()
            self.key("Tab")
            self.key("shift+Tab")
            self.wait_for_line(mark, focused, STARTUP_LIMIT_S,
                               "Orca to present the focused button of Velometra")

    def debug_terminal(self):
        """A terminal for Orca's debug output, copied into the log as it comes.

        Orca writes its debug file through a block buffer, so a plain file shows a presented
        line only kilobytes later; a terminal makes it flush every line."""
        master, slave = os.openpty()
        tty.setraw(slave)  # no carriage returns added, no echo
        self.terminal = (master, slave)

        def copy():
            with open(self.log_path, "ab", buffering=0) as log:
                while True:
                    try:
                        chunk = os.read(master, 65536)
                    except OSError:
                        return
                    if not chunk:
                        return
                    log.write(chunk)

        self.copier = threading.Thread(target=copy, daemon=True)
        self.copier.start()
        return os.ttyname(slave)

    def stop(self):
        for name, process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    continue
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
        self.processes.clear()
        if self.terminal:
            os.close(self.terminal[1])
            self.copier.join(timeout=5)
            os.close(self.terminal[0])
            self.terminal = None

    def read_line(self, fd, what):
        deadline = time.monotonic() + STARTUP_LIMIT_S
        data = b""
        os.set_blocking(fd, False)
        try:
            while not data.endswith(b"\n"):
                if time.monotonic() > deadline:
                    raise Failure("timed out waiting for %s" % what)
                self.check_alive()
                try:
                    chunk = os.read(fd, 256)
                except BlockingIOError:
                    time.sleep(0.05)
                    continue
                if not chunk:
                    raise Failure("no answer from %s" % what)
                data += chunk
        finally:
            os.close(fd)
        return data.decode().strip()

    def check_alive(self):
        for name, process in self.processes:
            if process.poll() is not None:
                raise Failure("%s exited early with status %d (see %s.out)"
                              % (name, process.returncode, name))

    def log_size(self):
        try:
            return os.path.getsize(self.log_path)
        except FileNotFoundError:
            return 0

    def braille_lines(self, since):
        try:
            with open(self.log_path, "rb") as log:
                log.seek(since)
                text = log.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return []
        return [m.group(1) for m in map(BRAILLE_LINE.search, text.splitlines()) if m]

    def wait_for_line(self, since, wanted, limit, what):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            self.check_alive()
            for line in self.braille_lines(since):
                if wanted(line):
                    return line
            time.sleep(0.1)
        raise Failure("timed out after %d s waiting for %s; braille lines presented:\n  %s"
                      % (limit, what, "\n  ".join(self.braille_lines(since)) or "(none)"))

    def key(self, keysym):
        subprocess.run(["xdotool", "key", keysym], env=self.env, check=True, timeout=STEP_LIMIT_S)

    def review(self, keysym):
        """Presses a flat review key and returns the line Orca presents, without its end mark."""
        mark = self.log_size()
        self.key(keysym)
        line = self.wait_for_line(mark, lambda line: line.endswith(END_OF_LINE), STEP_LIMIT_S,
                                  "Orca to present a flat review line after " + keysym)
        # Orca takes a second press of the same key within its double-click time as another
        # command (spell the line): keep presses apart.
        time.sleep(DOUBLE_PRESS_S)
        return line[: -len(END_OF_LINE)].rstrip()

    def instruments_line(self):
        """Reads the line under review, walking up from the focused button if needed."""
        seen = [self.review(CURRENT_LINE)]
        while "Contagiri" not in seen[-1]:
            if len(seen) > 3:
                raise Failure("flat review never reached the instruments; lines presented:\n  "
                              + "\n  ".join(seen))
            seen.append(self.review(PREVIOUS_LINE))
        return seen[-1]


def reading(pattern, line, what):
    match = pattern.search(line)
    if not match:
        raise Failure("flat review presents no %s in %r" % (what, line))
    return int(match.group(1))


def check(session, report):
    # At rest: both instruments are presented with their names and values.
    line = session.instruments_line()
    report("at rest", line)
    if reading(DIAL, line, "dial reading after its name") != 0:
        raise Failure("the dial should read 0 at rest: %r" % line)
    if reading(TANK, line, "tank level in litres after its name") != 0:
        raise Failure("the tank should hold 0 L at rest: %r" % line)

    # The review follows the sweeping dial: reading the same line again reads a new value.
    session.key("space")  # Start Simulazione
    time.sleep(1.5)
    first = reading(DIAL, session.instruments_line(), "dial reading after its name")
    line, later = "", first
    deadline = time.monotonic() + STEP_LIMIT_S
    while later == first and time.monotonic() < deadline:
        line = session.review(CURRENT_LINE)
        later = reading(DIAL, line, "dial reading after its name")
    report("dial sweeping", "%d, then %r" % (first, line))
    if later == first:
        raise Failure("reading the line again still reads the sweeping dial at %d" % first)

    # Stopped: the review begun at rest (when the reading was one digit) reads the same value
    # as a review begun now, not a reading cut to its old length.
    session.key("space")  # Stop Simulazione
    time.sleep(0.5)
    old_review = session.instruments_line()
    session.key(FLAT_REVIEW_OFF)
    time.sleep(DOUBLE_PRESS_S)
    new_review = session.instruments_line()
    report("dial stopped", "%r; review begun anew: %r" % (old_review, new_review))
    held = reading(DIAL, new_review, "dial reading after its name")
    if held == 0 or reading(DIAL, old_review, "dial reading after its name") != held:
        raise Failure("the stopped dial reads %r in the review begun at rest and %r anew"
                      % (old_review, new_review))

    # The tank fills while RIEMPI runs; its level is read in litres.
    session.key("Tab")
    time.sleep(0.5)
    session.key("space")  # RIEMPI
    time.sleep(1.5)
    line = session.instruments_line()
    report("tank filling", line)
    if reading(TANK, line, "tank level in litres after its name") <= 0:
        raise Failure("the tank should have filled after 1.5 s of RIEMPI: %r" % line)
    if reading(DIAL, line, "dial reading after its name") != held:
        raise Failure("the stopped dial should still read %d: %r" % (held, line))


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(argv[1])
    artifacts = argv[2] if len(argv) > 2 else None
    for tool in ("Xvfb", "dbus-daemon", "orca", "xdotool", "/usr/libexec/at-spi-bus-launcher"):
        if not shutil.which(tool):
            print("FAIL: %s is not installed (scripts/install-deps.sh installs it)" % tool)
            return 1

    started = time.monotonic()
    workdir = tempfile.mkdtemp(prefix="velometra-orca-")
    session = Session(program, workdir)
    failed = None
    try:
        session.start()
        check(session, lambda what, line: print("%-16s %s" % (what + ":", line)))
    except Failure as failure:
        failed = failure
    finally:
        session.stop()
    print("took %.1f s" % (time.monotonic() - started))
    kept = workdir
    if artifacts:
        # Kept after a pass too: the log shows what Orca presented.
        os.makedirs(artifacts, exist_ok=True)
        kept = os.path.join(artifacts, "orca-review")
        shutil.rmtree(kept, ignore_errors=True)
        shutil.copytree(workdir, kept, ignore=shutil.ignore_patterns("runtime"))
        shutil.rmtree(workdir, ignore_errors=True)
    elif failed is None:
        shutil.rmtree(workdir, ignore_errors=True)
    if failed is not None:
        print("FAIL: %s\n(Orca's debug log and the programs' output are in %s)" % (failed, kept))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
