#!/usr/bin/env python3
"""f06modes.exe under Wine, started from a Unix terminal as a Linux user
starts it. Its console is then that terminal, which stays open after the
run: a report named on the command line ends the run by itself, as at any
terminal, while the run that asks for the name still waits for a key.

Usage: wine_terminal_test.py WINE F06MODES_EXE REPORT
"""
import os
import pty
import re
import select
import shutil
import signal
import sys
import tempfile
import termios
import time

SECONDS = 120  # each start at a terminal takes Wine seconds; its first, many more
OUTPUTS = ["fn.out", "mass.out", "mem.out", "pf.out", "fn_mem.out", "fn_mem_u.out", "fn_mem_386.out"]
# Wine's console draws the screen with cursor moves, a blank as one too: the
# text is compared without them and without white space.
DRAWING = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\s")
NAME_PROMPT = b"Enterthe*.f06filename"
KEY_PROMPT = b"pressanykeytocontinue"
RUN_END = b"OutputFiles"
# The report is there under each name.
REPORT_NAMES = ["wing.f06", "振動.f06"]


class Terminal:
    """One command at a pseudo-terminal of its own, in a folder."""

    def __init__(self, command, folder):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            os.execvp(command[0], command)
        self.screen = b""
        self.status = None

    def text(self):
        return DRAWING.sub(b"", self.screen)

    def read(self, until, seconds=SECONDS):
        """Reads the screen until until() holds or the seconds pass; whether it held."""
        deadline = time.monotonic() + seconds
        while not until() and time.monotonic() < deadline:
            if select.select([self.fd], [], [], 0.2)[0]:
                try:
                    self.screen += os.read(self.fd, 4096)
                except OSError:  # the terminal has closed: nothing more to read
                    time.sleep(0.2)
                    self.ended()
            else:
                self.ended()
        return until()

    def shows(self, text):
        return self.read(lambda: text in self.text())

    def ended(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status is not None

    def still_running_after(self, seconds):
        return not self.read(self.ended, seconds)

    def end_status(self):
        self.read(self.ended)
        return self.status

    def reads_keys(self):
        """Whether Wine has put the terminal into raw mode, as it does when
        the program first reads the console: a key typed before then would
        reach it through the line discipline, Enter as a line feed."""
        return self.read(lambda: not termios.tcgetattr(self.fd)[3] & termios.ICANON)

    def type(self, keys):
        os.write(self.fd, keys)

    def type_key_until_ended(self):
        """Types a key every half second: one typed before the wait began is
        dropped with the rest of the console's input."""
        deadline = time.monotonic() + SECONDS
        while not self.ended() and time.monotonic() < deadline:
            self.type(b"x")
            self.read(self.ended, 0.5)

    def close(self):
        if not self.ended():
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


def run_case(arguments, typed_name, waits, wine, program, report):
    """Runs one case in a fresh folder; returns what went wrong, or None."""
    with tempfile.TemporaryDirectory() as folder:
        for name in REPORT_NAMES:
            shutil.copy(report, os.path.join(folder, name))
        terminal = Terminal([wine, program] + arguments, folder)
        try:
            if typed_name:
                if not terminal.shows(NAME_PROMPT) or not terminal.reads_keys():
                    return "no prompt for the name"
                terminal.type(typed_name.encode() + b"\r")
            if not terminal.shows(RUN_END):
                return "the run did not end"
            if waits:
                if not terminal.shows(KEY_PROMPT) or not terminal.still_running_after(2):
                    return "no key wait"
                terminal.type_key_until_ended()
            status = terminal.end_status()
            if status is None:
                return "no end without a key"
            if status != 0:
                return f"exit status {status}"
            if not waits and KEY_PROMPT in terminal.text():
                return "a key prompt"
            if not all(os.path.isfile(os.path.join(folder, output)) for output in OUTPUTS):
                return "not every file written"
        finally:
            terminal.close()
        return None


def main():
    wine, program, report = (os.path.abspath(argument) for argument in sys.argv[1:])
    cases = [
        # name, arguments, name typed, waits for a key
        ("report named", ["wing.f06"], None, False),
        ("report named after an option", ["-a", "wing.f06"], None, False),
        ("name typed", [], "wing.f06", True),
        ("name typed, --no-wait", ["--no-wait"], "wing.f06", False),
        ("name outside ASCII typed", ["--no-wait"], "振動.f06", False),
    ]
    failed = 0
    for name, arguments, typed_name, waits in cases:
        problem = run_case(arguments, typed_name, waits, wine, program, report)
        print(f"{name}: {problem or 'as expected'}")
        failed += problem is not None
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
