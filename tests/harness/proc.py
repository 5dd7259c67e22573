"""Bounded process runs: every wait has a limit, and whatever outlives it is
killed with its whole process group."""

import ctypes
import dataclasses
import os
import signal
import subprocess
import tempfile
import time

# How long a killed process group gets to go away before we give up on it.
KILL_GRACE_SECONDS = 10
_PR_SET_CHILD_SUBREAPER = 36

# Processes of ours that somebody is still going to wait for.
_awaited = set()


def adopt_orphans():
    """Makes this process the one that orphaned descendants are handed to.
    Wine's service processes outlive the program that started them; without
    this they would end as zombies of an init that may never reap them."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def reap_orphans():
    """Reaps ended children that no Popen of ours is waiting for."""
    while True:
        try:
            ended = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG | os.WNOWAIT)
        except ChildProcessError:
            return
        if ended is None or ended.si_pid in _awaited:
            return
        os.waitpid(ended.si_pid, 0)


def popen(argv, **kwargs):
    """subprocess.Popen, known to reap_orphans as ours until waited for."""
    process = subprocess.Popen(argv, **kwargs)
    _awaited.add(process.pid)
    return process


def forget(process):
    if process.returncode is not None:
        _awaited.discard(process.pid)


class ProcessTimeout(AssertionError):
    """A process ran past its limit. It has been killed; its output so far is
    kept so that the failure report shows how far it got."""

    def __init__(self, argv, timeout, stdout, stderr):
        self.argv, self.timeout, self.stdout, self.stderr = argv, timeout, stdout, stderr
        super().__init__(
            f"timed out after {timeout} s and killed: {argv}\n"
            f"--- stdout ---\n{stdout}\n--- stderr ---\n{stderr}")


@dataclasses.dataclass
class Result:
    returncode: int
    stdout: str
    stderr: str
    stdout_bytes: bytes

    def __str__(self):
        return (f"exit code {self.returncode}\n--- stdout ---\n{self.stdout}\n"
                f"--- stderr ---\n{self.stderr}")


def kill_group(process):
    """Kills the process group that |process| leads and reaps the leader.
    A leader already reaped is left alone: its number may be someone else's."""
    if process.returncode is not None:
        forget(process)
        return
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        process.wait(KILL_GRACE_SECONDS)
    except subprocess.TimeoutExpired:
        pass
    forget(process)


def decode(data):
    return data.decode("utf-8", errors="replace")


def run(argv, *, timeout, env=None, cwd=None, input_bytes=None):
    """Runs |argv| in a process group of its own and waits for the process
    itself, not for its output pipes: Wine processes that the program starts
    inherit its standard handles and may outlive it, so the output goes to
    files rather than pipes whose end would never come."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.TemporaryFile() as stdin:
        if input_bytes:
            stdin.write(input_bytes)
            stdin.seek(0)
        process = popen(argv, stdin=stdin, stdout=out, stderr=err, env=env, cwd=cwd,
                        start_new_session=True)
        try:
            returncode = process.wait(timeout)
            timed_out = False
        except subprocess.TimeoutExpired:
            kill_group(process)
            timed_out = True
        finally:
            forget(process)
        out.seek(0)
        err.seek(0)
        stdout_bytes, stderr_bytes = out.read(), err.read()
    if timed_out:
        raise ProcessTimeout(argv, timeout, decode(stdout_bytes), decode(stderr_bytes))
    return Result(returncode, decode(stdout_bytes), decode(stderr_bytes), stdout_bytes)


def wait_for(predicate, *, timeout, interval=0.05, what="condition"):
    """Polls |predicate| until it holds; fails after |timeout| seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"{what} not reached within {timeout} s")
        time.sleep(interval)
