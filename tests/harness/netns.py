"""A network namespace of its own for each test: only a loopback device, so
fixed ports never collide between parallel tests and nothing reaches the
outside. The namespace is held open by a small shell that waits on a pipe
from us; when the test process goes away, even abruptly, the pipe closes
and the holder ends with it. Everything else enters with nsenter."""

import os
import select
import subprocess
import threading
import time

from . import proc

_HOLDER_SCRIPT = "ip link set lo up || exit 1; echo ready; read _ignored; exit 0"
START_TIMEOUT = 20


class NetNamespace:
    def __init__(self):
        self._children = []
        self._holder = proc.popen(
            ["unshare", "--net", "--", "/bin/sh", "-c", _HOLDER_SCRIPT],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            start_new_session=True)
        line = _read_line(self._holder.stdout, START_TIMEOUT)
        if line != b"ready\n":
            proc.kill_group(self._holder)
            raise RuntimeError("cannot make a network namespace (util-linux's unshare and "
                               "the right to, which root has and ./dev gives): "
                               f"{self._holder.stderr.read()!r}")
        self._ns_path = f"/proc/{self._holder.pid}/ns/net"

    def command(self, argv):
        """|argv| wrapped so that it runs inside this namespace."""
        return ["nsenter", f"--net={self._ns_path}", "--", *map(str, argv)]

    def run(self, argv, *, timeout, env=None, cwd=None, input_bytes=None):
        return proc.run(self.command(argv), timeout=timeout, env=env, cwd=cwd,
                        input_bytes=input_bytes)

    def spawn(self, argv, **popen_args):
        """Starts a long-running process in the namespace (a local server, say).
        It is killed, with its process group, when the namespace is closed."""
        child = proc.popen(self.command(argv), start_new_session=True, **popen_args)
        self._children.append(child)
        return child

    def start_server(self, argv, *, timeout=20, env=None, cwd=None):
        """Starts a server that prints one line beginning with "ready" on its
        standard output once it accepts connections (further output on stdout
        is drained and kept). Returns the process and that line."""
        server = self.spawn(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=env, cwd=cwd)
        line = _read_line(server.stdout, timeout)
        if not line.startswith(b"ready"):
            proc.kill_group(server)
            raise AssertionError(f"server {argv} did not get ready within {timeout} s: "
                                 f"{line!r} {server.stderr.read()!r}")
        server.output = []
        for stream in (server.stdout, server.stderr):
            threading.Thread(target=lambda s=stream: server.output.extend(s), daemon=True).start()
        return server, line.decode().strip()

    def close(self):
        for child in self._children:
            proc.kill_group(child)
        self._children.clear()
        if self._holder.poll() is None:
            self._holder.stdin.close()
            try:
                self._holder.wait(5)
            except subprocess.TimeoutExpired:
                pass
        proc.kill_group(self._holder)


def _read_line(stream, timeout):
    """One line from a pipe, or what arrived of it when |timeout| ran out."""
    deadline = time.monotonic() + timeout
    data = b""
    fd = stream.fileno()
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            break
        chunk = os.read(fd, 1)
        if not chunk:
            break
        data += chunk
    return data
