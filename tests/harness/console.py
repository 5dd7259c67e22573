"""Capturing what a program writes to a console it allocates itself.

Wine gives such a console a terminal renderer when the process's standard
handles are a terminal: the screen is drawn onto the terminal with escape
sequences, a character at a time, with cursor moves standing in for blanks.
So the program runs on a pseudo-terminal large enough that nothing scrolls
or wraps, and the screen is rebuilt here from what was drawn."""

import dataclasses
import fcntl
import os
import pty
import re
import select
import struct
import termios
import time

from . import proc

ROWS, COLUMNS = 1000, 400
TAB_WIDTH = 8


@dataclasses.dataclass
class ConsoleResult:
    returncode: int
    screen: str           # the console's text, trailing blanks dropped
    answered: bool        # whether the prompt was seen, and answered while it waited
    raw: bytes


def run_in_pty(argv, *, env, cwd, prompt=None, answer=b"\r", timeout=60):
    """Runs |argv| with a pseudo-terminal as its standard handles. When
    |prompt| appears on the screen, |answer| is typed once. Returns after the
    process ended; a process that outlives |timeout| is killed and fails."""
    master, slave = pty.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    try:
        process = proc.popen(argv, stdin=slave, stdout=slave, stderr=slave, env=env, cwd=cwd,
                             start_new_session=True)
    finally:
        os.close(slave)
    raw, answered = b"", False
    deadline = time.monotonic() + timeout
    try:
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                proc.kill_group(process)
                raise proc.ProcessTimeout(argv, timeout, render(raw), "")
            ready = select.select([master], [], [], min(remaining, 0.2))[0]
            if ready:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # Every holder of the terminal has closed it.
                    chunk = b""
                if not chunk:
                    break
                raw += chunk
            # The screen is rebuilt only when the output pauses, as it does at
            # a prompt; rebuilding it for every chunk would cost seconds.
            # A prompt counts as answered only while its program still waits.
            if prompt and not answered and not ready and process.poll() is None \
                    and prompt in render(raw):
                os.write(master, answer)
                answered = True
            if not ready and process.poll() is not None:
                break
        returncode = process.wait(proc.KILL_GRACE_SECONDS)
    finally:
        os.close(master)
        proc.kill_group(process)
    return ConsoleResult(returncode, render(raw), answered, raw)


_ESCAPE = re.compile(rb"\x1b(?:\[([0-9;?]*)[ -/]*([@-~])|\][^\x07\x1b]*(?:\x07|\x1b\\)|[()][0-9A-Za-z]|.)")


def render(raw):
    """The text that |raw| terminal output leaves on a screen."""
    screen = _Screen()
    position = 0
    for match in _ESCAPE.finditer(raw):
        screen.write(raw[position:match.start()].decode("utf-8", errors="replace"))
        if match.group(2):
            screen.control(match.group(1).decode(), match.group(2).decode())
        position = match.end()
    screen.write(raw[position:].decode("utf-8", errors="replace"))
    return screen.text()


class _Screen:
    def __init__(self):
        self.rows = {}
        self.row = self.column = 0

    def write(self, text):
        for char in text:
            if char == "\r":
                self.column = 0
            elif char == "\n":
                self.row += 1
            elif char == "\b":
                self.column = max(0, self.column - 1)
            elif char == "\t":
                self.column = (self.column // TAB_WIDTH + 1) * TAB_WIDTH
            elif char >= " ":
                self.rows.setdefault(self.row, {})[self.column] = char
                self.column += 1

    def control(self, parameters, final):
        if parameters.startswith("?"):
            return  # Cursor visibility and other modes.
        numbers = [int(p) if p else 0 for p in parameters.split(";")] if parameters else []
        first = numbers[0] if numbers else 0
        count = max(first, 1)
        line = self.rows.setdefault(self.row, {})
        if final in "Hf":
            self.row = max(first, 1) - 1
            self.column = max(numbers[1] if len(numbers) > 1 else 1, 1) - 1
        elif final == "A":
            self.row = max(0, self.row - count)
        elif final == "B":
            self.row += count
        elif final == "C":
            self.column += count
        elif final == "D":
            self.column = max(0, self.column - count)
        elif final == "G":
            self.column = count - 1
        elif final == "d":
            self.row = count - 1
        elif final == "K":
            for column in list(line):
                if (first == 0 and column >= self.column) or \
                        (first == 1 and column <= self.column) or first == 2:
                    del line[column]
        elif final == "X":
            for column in range(self.column, self.column + count):
                line.pop(column, None)
        elif final == "J" and first == 2:
            self.rows.clear()
        # Colours ("m") and anything else do not change the text.

    def text(self):
        if not self.rows:
            return ""
        lines = []
        for row in range(max(self.rows) + 1):
            cells = self.rows.get(row, {})
            width = max(cells) + 1 if cells else 0
            lines.append("".join(cells.get(c, " ") for c in range(width)).rstrip())
        return "\n".join(lines).rstrip("\n")
