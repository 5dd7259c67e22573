"""Crash reporting end to end: a client that crashes (or a process made to
fault from outside) is dumped by the run's one crash reporter, which counts
the crash, reports it and ends with the process that started it.

The client is tests/crash_client (built with the tests): it starts the
installer's program as its reporter, registers as the installer does and
crashes in the way it is told; its "inject" mode makes another process
fault."""

import json
import os
import pathlib
import struct

import pytest

import harness
from harness import proc

CRASH_CLIENT = harness.OUT / "tests" / "crash_test_client.exe"
REPORTER_TIMEOUT = 60

ACCESS_VIOLATION = 0xC0000005
INVALID_PARAMETER = 0xC000000D
PURE_CALL = 0xC0000025

# Minidump stream types: the exception, and our version and assertion.
EXCEPTION_STREAM = 6
VERSION_STREAM = 0x10000
ASSERTION_STREAM = 0x10001


def read_streams(dump):
    """The streams of a minidump, by type."""
    signature, _, count, directory = struct.unpack_from("<4sIII", dump, 0)
    assert signature == b"MDMP"
    streams = {}
    for index in range(count):
        kind, size, offset = struct.unpack_from("<III", dump, directory + 12 * index)
        streams[kind] = dump[offset:offset + size]
    return streams


def exception_code(streams):
    # MINIDUMP_EXCEPTION_STREAM: thread id, alignment, then the record.
    return struct.unpack_from("<I", streams[EXCEPTION_STREAM], 8)[0]


def assertion_expression(streams):
    return streams[ASSERTION_STREAM][:256].decode("utf-16-le").split("\0")[0]


def reporters_running(prefix):
    """Process ids (Linux) of crash reporters still running in |prefix|."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            command = (entry / "cmdline").read_bytes()
            if b"crash-reporter-parent-id" not in command:
                continue
            environment = (entry / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if f"WINEPREFIX={prefix.path}".encode() in environment:
            found.append(entry.name)
    return found


def wait_for_reporters_to_end(prefix):
    proc.wait_for(lambda: not reporters_running(prefix), timeout=REPORTER_TIMEOUT,
                  what="crash reporters ended")


def reporter_log(prefix):
    log = prefix.temp / "tarna_crashreporter.log"
    return log.read_text(errors="replace") if log.exists() else ""


def full_version(prefix):
    result = prefix.run(harness.SETUP_EXE, "--version")
    assert result.returncode == 0, str(result)
    return result.stdout


class CrashRun:
    """One crash of the test client, with its reporter's folders."""

    def __init__(self, prefix, fault, keep_logs=True):
        self.dumps = prefix.drive_c / "dumps"
        self.user_data = prefix.drive_c / "userdata"
        env = {"TARNA_CRASH_LOG_DIR": prefix.windows_path(self.dumps),
               "TARNA_ALTERNATIVE_CRASH_SERVER_URL": "http://127.0.0.1:9/unreachable"}
        if keep_logs:
            env["TARNA_CRASH_KEEP_LOGS"] = "1"
        self.result = prefix.run(CRASH_CLIENT, "client", prefix.windows_path(harness.SETUP_EXE),
                                 fault, f"--user-data-dir={prefix.windows_path(self.user_data)}",
                                 env=env)
        assert self.result.stdout.startswith("reporter "), str(self.result)
        self.reporter_pid = int(self.result.stdout.split()[1])
        wait_for_reporters_to_end(prefix)

    def dump_files(self):
        return sorted(p.name for p in self.dumps.glob("*.dmp")) if self.dumps.exists() else []

    def counts(self):
        return json.loads((self.user_data / "Crash Counts").read_text())


@pytest.mark.parametrize("fault,code,expression", [
    ("access-violation", ACCESS_VIOLATION, None),
    ("invalid-parameter", INVALID_PARAMETER, "buffer != nullptr"),
    ("pure-call", PURE_CALL, None),
])
def test_a_crash_gives_one_dump_with_its_exception_and_the_version(prefix, fault, code,
                                                                    expression):
    run = CrashRun(prefix, fault)
    # Wine hands on the low byte of the exit code: the exception's code.
    assert run.result.returncode == code & 0xFF, str(run.result)
    assert run.dump_files() == [f"tarna-crashlog-{run.reporter_pid}-1.dmp"]
    streams = read_streams((run.dumps / run.dump_files()[0]).read_bytes())
    assert exception_code(streams) == code
    version, unique_build = streams[VERSION_STREAM].decode().split(" ")
    assert version == full_version(prefix) and int(unique_build) > 0
    if expression:
        assert assertion_expression(streams) == expression
    else:
        assert ASSERTION_STREAM not in streams
    assert run.counts() == {"installer": 1}
    assert "Crash reporter done" in reporter_log(prefix)


def test_the_dump_goes_after_its_report_unless_kept(prefix):
    run = CrashRun(prefix, "access-violation", keep_logs=False)
    assert run.result.returncode == ACCESS_VIOLATION & 0xFF, str(run.result)
    assert f"tarna-crashlog-{run.reporter_pid}-1.dmp" in reporter_log(prefix)
    assert run.dump_files() == []
    assert run.counts() == {"installer": 1}


def test_no_reporter_is_left_after_a_run_that_ends_normally(prefix):
    # A run that refuses its folder ends at once, without a crash.
    result = prefix.run(harness.SETUP_EXE, "--silent", "--installfolder=relative\\folder")
    assert result.returncode == 103, str(result)
    wait_for_reporters_to_end(prefix)
    log = reporter_log(prefix)
    assert "Crash reporter serving process" in log and "Crash reporter done" in log
