"""Crash reporting end to end: a client that crashes (or a process made to
fault from outside) is dumped by the run's one crash reporter, which counts
the crash, reports it and ends with the process that started it.

The client is tests/crash_client (built with the tests): it starts the
installer's program as its reporter, registers as the installer does and
crashes in the way it is told; its "inject" mode makes another process
fault.

Reports reach a crash collector on loopback (tests/servers/crash_collector.py),
which takes each body apart with Python's standard email package: one
multipart POST per report, gzip-compressed when the report was queued,
carrying the crash keys of the crashed process (chunked values joined, its
session id left out) and the times, memory figures and product fields the
reporter adds. A child mode of the unit tests sends reports through the same
upload code directly."""

import json
import os
import pathlib
import re
import struct
import sys
import time

import pytest

import harness
from harness import mingw, proc
from test_network_install import _TRUST_ROOT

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


# Uploads.

HERE = pathlib.Path(__file__).resolve().parent
COLLECTOR = HERE / "servers" / "crash_collector.py"
BRANDING = json.loads((HERE.parent / "host" / "branding" / "branding.json").read_text())
# By name for HTTPS: Wine's WinHTTP matches the certificate's names, not
# its addresses.
COLLECTOR_URLS = {"http": "http://127.0.0.1:9001/crash/submit",
                  "https": "https://localhost:9443/crash/submit"}
URL_VARIABLE = "TARNA_ALTERNATIVE_CRASH_SERVER_URL"
RUN_TIMEOUT = 120
OUTPUT_WAIT = 10
MINIDUMP_SIGNATURE = b"MDMP".hex()
LONG_TEST_NAME = ("upload-0123456789-0123456789-0123456789-0123456789-0123456789-0123456789"
                  "-0123456789-end")
NUMBERS = ["StartupTime", "CrashTime", "mem_load", "mem_page_file_avail", "mem_page_file_total",
           "mem_physical_avail", "mem_physical_total", "mem_virtual_size",
           "process_page_file_peak_usage", "process_page_file_usage", "process_private_usage",
           "process_working_set_peak_size", "process_working_set_size"]


def start_collector(prefix, tmp_path, scheme="http"):
    """The collector in the test's namespace; over HTTPS with a root that
    the prefix trusts."""
    extra = []
    if scheme == "https":
        extra = ["--https", tmp_path / "root.der"]
    server, _ = prefix.netns.start_server([sys.executable, COLLECTOR, "--timeout", RUN_TIMEOUT,
                                           *extra])
    if scheme == "https":
        trust = mingw.build(_TRUST_ROOT, tmp_path / "trust_root.exe",
                            flags=["-municode", "-lcrypt32"])
        result = prefix.run(trust, prefix.windows_path(tmp_path / "root.der"))
        assert result.returncode == 0, str(result)
    return server


def posts_of(server, expected=1):
    deadline = time.monotonic() + OUTPUT_WAIT
    while True:
        posts = [json.loads(line) for line in list(server.output) if line.startswith(b"{")]
        if len(posts) >= expected or time.monotonic() > deadline:
            return posts
        time.sleep(0.1)


def run_child(prefix, name, scheme="http"):
    result = prefix.run(harness.UNITTESTS_EXE, f"--gtest_filter=CrashReportUploadChild.{name}",
                        "--gtest_also_run_disabled_tests",
                        env={URL_VARIABLE: COLLECTOR_URLS[scheme]}, timeout=RUN_TIMEOUT)
    assert result.returncode == 0 and "[  PASSED  ] 1 test" in result.stdout, str(result)


def single_values(post):
    fields = post["fields"]
    repeated = [name for name, values in fields.items() if len(values) != 1]
    assert not repeated, f"fields sent more than once: {repeated}"
    return {name: values[0] for name, values in fields.items()}


def assert_minidump_part(post):
    assert post["defects"] == [] and "error" not in post, post
    assert re.fullmatch(r"multipart/form-data; boundary=\S+", post["content_type"])
    [dump] = post["files"]
    assert dump["name"] == "upload_file_minidump"
    assert re.fullmatch(r"tarna-crashlog-\d+-1\.dmp", dump["filename"])
    assert dump["content_type"] == "application/octet-stream"
    assert dump["head"].startswith(MINIDUMP_SIGNATURE) and dump["size"] > 1000


def assert_reporter_fields(fields):
    assert all(re.fullmatch(r"\d+", fields[name]) for name in NUMBERS), fields
    assert int(fields["StartupTime"]) <= int(fields["CrashTime"]) <= time.time() + 5
    assert 0 < int(fields["InstallTime"]) <= time.time() + 5
    assert 0 <= int(fields["mem_load"]) <= 100
    assert re.fullmatch(r"\d+\.\d+\.\d+\.\d+", fields["ver"])
    assert re.fullmatch(r"\d{14}", fields["BuildID"])
    assert re.fullmatch(r"-?\d+", fields["UBN"])
    assert fields["ReleaseChannel"]
    assert fields["symbols-package"] == "browser-syms"


@pytest.mark.parametrize("scheme", ["http", "https"])
def test_a_queued_client_report_arrives_as_one_gzip_form_with_its_keys(prefix, tmp_path, scheme):
    collector = start_collector(prefix, tmp_path, scheme)
    run_child(prefix, "DISABLED_QueueAClientReport", scheme)

    [post] = posts_of(collector)
    assert post["path"] == "/crash/submit"
    assert post["content_encoding"] == "gzip"
    assert_minidump_part(post)
    fields = single_values(post)
    assert fields["ptype"] == "installer" and fields["plat"] == "Win32"
    assert fields["trauto_test"] == LONG_TEST_NAME
    assert "crash_guid" not in fields and "ptime" not in fields
    assert int(fields["CrashTime"]) - int(fields["StartupTime"]) == 1  # ptime of 1500 ms.
    assert fields["prod"] == BRANDING["crash_upload_socorro_product_name"]
    assert_reporter_fields(fields)


def test_a_crash_reporters_own_report_is_sent_at_once_uncompressed(prefix, tmp_path):
    collector = start_collector(prefix, tmp_path)
    run_child(prefix, "DISABLED_UploadASelfReportNow")

    [post] = posts_of(collector)
    assert post["content_encoding"] is None
    assert_minidump_part(post)
    fields = single_values(post)
    assert fields["ptype"] == "crash_reporter"
    assert fields["prod"] == BRANDING["crash_upload_socorro_product_name"]
    assert_reporter_fields(fields)
