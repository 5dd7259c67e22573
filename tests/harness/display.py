"""A virtual display for tests that show windows, and the keyboard and
window look-ups that drive them (xdotool). Each display is the test's own:
Xvfb runs in the prefix's network namespace, where X clients find it through
an abstract socket that no other test's server can share, and it ends with
the test."""

import os
import select
import subprocess

from . import proc

START_TIMEOUT = 20
XDOTOOL_TIMEOUT = 60
SCREEN = "1024x768x24"


class Display:
    def __init__(self, netns):
        self._netns = netns
        read_end, write_end = os.pipe()
        try:
            # Xvfb writes the number it chose to the descriptor once it listens.
            self._server = proc.popen(
                netns.command(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN,
                               "-nolisten", "tcp"]),
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True)
        finally:
            os.close(write_end)
        try:
            number = _read_number(read_end, START_TIMEOUT)
        except BaseException:
            proc.kill_group(self._server)
            raise
        finally:
            os.close(read_end)
        self.name = f":{number}"

    @property
    def env(self):
        """What a process needs in its environment to show its windows here."""
        return {"DISPLAY": self.name}

    def xdotool(self, *args, timeout=XDOTOOL_TIMEOUT):
        result = proc.run(self._netns.command(["xdotool", *args]), timeout=timeout,
                          env={**os.environ, "DISPLAY": self.name})
        if result.returncode != 0:
            raise AssertionError(f"xdotool {args} failed: {result}")
        return result.stdout

    def wait_for_window(self, name, timeout=XDOTOOL_TIMEOUT):
        """The X id of the first visible window whose title matches |name|."""
        return self.xdotool("search", "--sync", "--onlyvisible", "--name", name,
                            timeout=timeout).split()[0]

    def type_keys(self, window, *keys):
        """Gives |window| the keyboard and presses |keys| one after another."""
        self.xdotool("windowfocus", "--sync", window, "key", "--delay", "150", *keys)

    def screenshot(self, path):
        proc.run(self._netns.command(["import", "-display", self.name, "-window", "root", path]),
                 timeout=XDOTOOL_TIMEOUT)

    def close(self):
        proc.kill_group(self._server)


def _read_number(descriptor, timeout):
    text = b""
    while not text.endswith(b"\n"):
        ready, _, _ = select.select([descriptor], [], [], timeout)
        if not ready:
            raise AssertionError(f"Xvfb did not start within {timeout} s")
        chunk = os.read(descriptor, 16)
        if not chunk:
            raise AssertionError("Xvfb ended at start")
        text += chunk
    return int(text)
