"""Crash reporting end to end: a client that crashes (or a process made to
fault from outside) is dumped by the run's one crash reporter, which counts
the crash, reports it and ends with the process that started it.

The client is tests/crash_client (built with the tests): it starts the
installer's program as its reporter, registers as the installer does and
crashes in the way it is told; its "inject" mode makes another process
fault.

Reports reach a crash collector on loopback (tests/servers/crash_collector.py,
over HTTP or HTTPS), which takes each body apart with Python's standard
email package: one multipart POST per report, gzip-compressed when it is a
client's, carrying the client's crash keys (chunked values joined) and the
times, memory figures and product fields the reporter adds. A crashed
reporter reports itself through a second instance, at most once in three
days."""

import json
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import time

import pytest

import harness
from harness import mingw, packaging, proc, trust
from harness.results import ExitCode
from harness.packaging import SAMPLE_APP

CRASH_CLIENT = harness.OUT / "tests" / "crash_test_client.exe"
APPEND_PAYLOAD = harness.ROOT / "tools" / "append_payload.py"
REPORTER_TIMEOUT = 60
BACKEND_TIMEOUT = 60

# Stands in for a package's setup.exe: answers the version probes like the
# real one, and otherwise keeps the backend that started it waiting (until
# the file named by RELEASE appears), having written its command line to
# COMMAND_LINE.
_WAITING_SETUP = r"""
#include <windows.h>
#include <stdio.h>
#include <wchar.h>
int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    if (wcscmp(argv[i], L"--version") == 0) { fputs("%(version)s", stdout); return 0; }
    if (wcscmp(argv[i], L"--stream") == 0) { fputs("%(stream)s", stdout); return 0; }
  }
  FILE* out = _wfopen(L"%(command_line)s", L"w, ccs=UTF-8");
  if (!out) return 1;
  fputws(GetCommandLineW(), out);
  fclose(out);
  for (int i = 0; i < 600 && GetFileAttributesW(L"%(release)s") == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(100);
  return 0;
}
"""

ACCESS_VIOLATION = 0xC0000005
INVALID_PARAMETER = 0xC000000D
PURE_CALL = 0xC0000025
FATAL_APP_EXIT = 0x40000015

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

    def __init__(self, prefix, fault, keep_logs=True, upload_url="http://127.0.0.1:9/unreachable"):
        self.dumps = prefix.drive_c / "dumps"
        self.user_data = prefix.drive_c / "userdata"
        env = {"TARNA_CRASH_LOG_DIR": prefix.windows_path(self.dumps),
               "TARNA_ALTERNATIVE_CRASH_SERVER_URL": upload_url}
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


# Wine hands on the low byte of the exit code: the exception's code, or 1
# after a dump that code asked for.
@pytest.mark.parametrize("fault,code,exit_code,expression", [
    ("access-violation", ACCESS_VIOLATION, ACCESS_VIOLATION & 0xFF, None),
    ("invalid-parameter", INVALID_PARAMETER, INVALID_PARAMETER & 0xFF, "buffer != nullptr"),
    ("pure-call", PURE_CALL, PURE_CALL & 0xFF, None),
    ("dump-without-crashing", FATAL_APP_EXIT, 1, None),
])
def test_a_crash_gives_one_dump_with_its_exception_and_the_version(prefix, tmp_path, fault, code,
                                                                    exit_code, expression):
    collector = start_collector(prefix, tmp_path)
    run = CrashRun(prefix, fault, upload_url=COLLECTOR_URLS["http"])
    assert run.result.returncode == exit_code, str(run.result)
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
    # The kept dump is the one that went up, compressed, once.
    [post] = posts_of(collector)
    assert post["content_encoding"] == "gzip" and post["fields"]["ptype"] == ["installer"], post
    assert_minidump_part(post)
    assert post["files"][0]["size"] == (run.dumps / run.dump_files()[0]).stat().st_size


def test_the_dump_goes_after_its_report_unless_kept(prefix):
    run = CrashRun(prefix, "access-violation", keep_logs=False)
    assert run.result.returncode == ACCESS_VIOLATION & 0xFF, str(run.result)
    assert f"tarna-crashlog-{run.reporter_pid}-1.dmp" in reporter_log(prefix)
    assert run.dump_files() == []
    assert run.counts() == {"installer": 1}


# A run that refuses its folder ends at once, without a crash. A reporter
# named on the command line is attached to (and, when it is not there, the
# run goes on without crash handling); one that cannot be named is replaced
# by a new one.
@pytest.mark.parametrize("reporter_switch,reporters_started", [
    (None, 1),
    ("--crash-reporter-pid=abc", 1),
    ("--crash-reporter-pid=4000000", 0),
])
def test_no_reporter_is_left_after_a_run_that_ends_normally(prefix, reporter_switch,
                                                           reporters_started):
    switches = [reporter_switch] if reporter_switch else []
    result = prefix.run(harness.SETUP_EXE, "--silent", "--installfolder=relative\\folder",
                        *switches)
    assert result.returncode == ExitCode.INVALID_PATH, str(result)
    wait_for_reporters_to_end(prefix)
    log = reporter_log(prefix)
    assert log.count("Crash reporter serving process") == reporters_started
    assert log.count("Crash reporter done") == reporters_started


@pytest.fixture(scope="module")
def unpacked_package(tmp_path_factory):
    out = tmp_path_factory.mktemp("package")
    return packaging.make_package(SAMPLE_APP, out, unpack=True) / "unpacked"


def installer_with_waiting_setup(prefix, unpacked_package, tmp_path, command_line, release):
    """A full-package installer whose package's setup.exe waits (above)."""
    content = tmp_path / "content"
    shutil.copytree(unpacked_package, content)
    stream = prefix.run(harness.SETUP_EXE, "--stream").stdout
    mingw.build(_WAITING_SETUP % {"version": full_version(prefix), "stream": stream,
                                  "command_line": prefix.windows_path(command_line).replace("\\", "\\\\"),
                                  "release": prefix.windows_path(release).replace("\\", "\\\\")},
                content / "setup.exe", flags=["-municode"])
    archive = tmp_path / "waiting.7z"
    subprocess.run(["7zz", "a", "-t7z", "-bd", "-bso0", str(archive), "."], cwd=content,
                   check=True, capture_output=True, timeout=60)
    installer = prefix.drive_c / "WaitingSetup.exe"
    subprocess.run(["/usr/bin/python3", str(APPEND_PAYLOAD), str(harness.SETUP_EXE), str(archive),
                    str(installer)], check=True, timeout=60)
    return installer


def backend_pid(prefix):
    """The Windows process id of the first backend, from its log."""
    for _, text in prefix.installer_logs():
        if re.search(r"Command line: .* --backend", text):
            return int(re.match(r"\[(\d+):", text).group(1))
    return None


def test_a_backends_crash_is_served_by_the_front_ends_reporter(prefix, unpacked_package,
                                                               tmp_path):
    command_line, release = prefix.drive_c / "setup_command_line.txt", prefix.drive_c / "release"
    installer = installer_with_waiting_setup(prefix, unpacked_package, tmp_path, command_line,
                                             release)
    dumps = prefix.drive_c / "dumps"
    front_end = prefix.start(installer, "--silent",
                             f"--installfolder={prefix.windows_path(prefix.drive_c / 'Crashed')}",
                             env={"TARNA_CRASH_LOG_DIR": prefix.windows_path(dumps),
                                  "TARNA_CRASH_KEEP_LOGS": "1",
                                  "TARNA_ALTERNATIVE_CRASH_SERVER_URL": "http://127.0.0.1:9/none"})
    try:
        # The backend waits for the package's setup.exe, which was told of
        # the front end's reporter too.
        proc.wait_for(command_line.exists, timeout=BACKEND_TIMEOUT, what="package setup started")
        reporter = int(re.search(r"--crash-reporter-pid=(\d+)",
                                 command_line.read_text(encoding="utf-8-sig")).group(1))
        backend = backend_pid(prefix)
        assert backend, "no backend log"
        result = prefix.run(CRASH_CLIENT, "inject", str(backend))
        assert result.returncode == 0, str(result)
        dump = dumps / f"tarna-crashlog-{reporter}-1.dmp"
        proc.wait_for(lambda: f"Writing the dump of process {backend}" in reporter_log(prefix)
                      and dump.exists(), timeout=REPORTER_TIMEOUT, what="backend dumped")
    finally:
        release.write_text("")
        prefix.finish(front_end)
    wait_for_reporters_to_end(prefix)
    assert exception_code(read_streams(dump.read_bytes())) == ACCESS_VIOLATION
    # One reporter served the whole run.
    assert reporter_log(prefix).count("Crash reporter serving process") == 1
    assert sorted(p.name for p in dumps.glob("*.dmp")) == [dump.name]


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
NUMBERS = ["StartupTime", "CrashTime", "mem_load", "mem_page_file_avail", "mem_page_file_total",
           "mem_physical_avail", "mem_physical_total", "mem_virtual_size",
           "process_page_file_peak_usage", "process_page_file_usage", "process_private_usage",
           "process_working_set_peak_size", "process_working_set_size"]


def start_collector(prefix, tmp_path, scheme="http", stall=False, redirect=None,
                    host="127.0.0.1"):
    """The collector in the test's namespace; over HTTPS with a root that
    the prefix trusts; one that never answers when |stall|, or answers with
    a redirect to |redirect|."""
    extra = ["--stall"] if stall else []
    extra += ["--redirect", redirect] if redirect else []
    extra += ["--host", host]
    if scheme == "https":
        extra += ["--https", tmp_path / "root.der"]
    server, _ = prefix.netns.start_server([sys.executable, COLLECTOR, "--timeout", RUN_TIMEOUT,
                                           *extra])
    if scheme == "https":
        trust.trust_root(prefix, tmp_path / "root.der")
    return server


def posts_of(server, expected=1):
    deadline = time.monotonic() + OUTPUT_WAIT
    while True:
        posts = [json.loads(line) for line in list(server.output) if line.startswith(b"{")]
        if len(posts) >= expected or time.monotonic() > deadline:
            return posts
        time.sleep(0.1)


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


# Keeps a crash reporter serving: creates the initialisation event a
# reporter signals, starts the program in argv[1] as its reporter, writes
# the reporter's process id to argv[2] and lives until the file argv[3]
# appears.
_REPORTER_PARENT = r"""
#include <windows.h>
#include <stdio.h>
int wmain(int argc, wchar_t** argv) {
  wchar_t name[64], command_line[1024];
  swprintf(name, 64, L"TarnaCrashReporterInitEvent%lu", GetCurrentProcessId());
  HANDLE ready = CreateEventW(NULL, TRUE, FALSE, name);
  swprintf(command_line, 1024, L"\"%ls\" --crash-reporter-parent-id=%lu", argv[1],
           GetCurrentProcessId());
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION reporter;
  if (!ready || !CreateProcessW(NULL, command_line, NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                                &reporter))
    return 1;
  if (WaitForSingleObject(ready, 20000) != WAIT_OBJECT_0) return 2;
  FILE* out = _wfopen(argv[2], L"w");
  if (!out) return 3;
  fprintf(out, "%lu", reporter.dwProcessId);
  fclose(out);
  for (int i = 0; i < 1200 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(100);
  return 0;
}
"""
# Leaves a mark when run.
_PLANTED = r"""
#include <stdio.h>
int main(void) {
  FILE* mark = fopen("%s", "w");
  if (mark) fclose(mark);
  return 0;
}
"""
PRODUCT_KEY = r"HKCU\Software\Tarna Software"
LAST_SELF_REPORT = "Last crash in crash reporter"
FILE_TIME_UNITS_PER_SECOND = 10_000_000
FILE_TIME_UNIX_EPOCH = 11_644_473_600  # Seconds from 1601 to 1970.
# A long value of the tester's marker, which the client stores in chunks.
LONG_TRAUTO_TEST = "suite-" + "0123456789" * 9


@pytest.mark.parametrize("scheme", ["http", "https"])
def test_a_clients_crash_is_reported_once_with_its_keys_and_its_dump(prefix, tmp_path, scheme):
    collector = start_collector(prefix, tmp_path, scheme)
    dumps = prefix.drive_c / "dumps"
    result = prefix.run(CRASH_CLIENT, "client", prefix.windows_path(harness.SETUP_EXE),
                        "access-violation",
                        env={"TARNA_CRASH_LOG_DIR": prefix.windows_path(dumps),
                             "TARNA_CRASH_REPORTER_TRAUTO_TEST": LONG_TRAUTO_TEST,
                             URL_VARIABLE: COLLECTOR_URLS[scheme]})
    assert result.stdout.startswith("reporter "), str(result)
    reporter_pid = int(result.stdout.split()[1])
    wait_for_reporters_to_end(prefix)

    [post] = posts_of(collector)
    assert post["path"] == "/crash/submit" and post["content_encoding"] == "gzip"
    assert_minidump_part(post)
    assert post["files"][0]["filename"] == f"tarna-crashlog-{reporter_pid}-1.dmp"
    fields = single_values(post)
    assert (fields["ptype"], fields["plat"]) == ("installer", "Win32")
    assert fields["ver"] == full_version(prefix)
    assert fields["channel"] == prefix.run(harness.SETUP_EXE, "--stream").stdout
    assert fields["prod"] == BRANDING["crash_upload_socorro_product_name"]
    assert fields["trauto_test"] == LONG_TRAUTO_TEST and fields["Origin"] == "TrAuto"
    assert fields["is_wow64"] in ("0", "1")
    assert "crash_guid" not in fields
    assert_reporter_fields(fields)
    # Reported, so not kept.
    assert list(dumps.glob("*.dmp")) == []


# The reporter's wait for a reply (crash_reporter/http_transport.h).
REPLY_TIMEOUT = 30


def test_a_collector_that_never_answers_holds_the_reporter_only_until_its_time_out(prefix,
                                                                                  tmp_path):
    collector = start_collector(prefix, tmp_path, stall=True)
    started = time.monotonic()
    run = CrashRun(prefix, "access-violation", keep_logs=False,
                   upload_url=COLLECTOR_URLS["http"])
    waited = time.monotonic() - started
    # The report arrived, was never answered, and the reporter gave up on
    # it after its time-out rather than waiting for the collector to end.
    assert len(posts_of(collector)) == 1
    assert REPLY_TIMEOUT - 5 < waited < REPLY_TIMEOUT + 25, waited
    assert "failed" in reporter_log(prefix)
    # A failed upload still removes the dump that was not to be kept.
    assert run.dump_files() == [] and run.counts() == {"installer": 1}


@pytest.mark.parametrize("scheme, target, reason", [
    ("http", "http://127.0.0.2:9001/crash/submit", "Redirect URL is disallowed"),
    ("https", COLLECTOR_URLS["http"], "Redirect from HTTPS to plain HTTP refused:"),
], ids=["another_host", "plain_http"])
def test_a_collectors_redirect_elsewhere_is_a_failed_upload(prefix, tmp_path, scheme, target,
                                                           reason):
    collector = start_collector(prefix, tmp_path, scheme, redirect=target)
    elsewhere = start_collector(prefix, tmp_path, host=target.split("/")[2].split(":")[0])
    run = CrashRun(prefix, "access-violation", keep_logs=False, upload_url=COLLECTOR_URLS[scheme])
    assert len(posts_of(collector)) == 1
    # The minidump never reaches the other host, nor goes in the clear.
    assert posts_of(elsewhere, expected=0) == []
    log = reporter_log(prefix)
    assert f"{reason} {target}" in log
    assert "Failed to upload the crash report" in log
    assert run.dump_files() == []


def planted_marker(prefix):
    return prefix.drive_c / "planted_program_ran"


def last_self_report_time(prefix):
    """The stored time of the last self-report, in seconds since 1970, or
    None. Read through an export, since Wine's "reg query" cannot show a
    REG_QWORD."""
    exported = prefix.drive_c / "product_key.reg"
    exported.unlink(missing_ok=True)
    result = prefix.run("reg", "export", PRODUCT_KEY, prefix.windows_path(exported))
    if result.returncode != 0:
        return None
    text = exported.read_bytes().decode("utf-16")
    match = re.search(rf'"{LAST_SELF_REPORT}"=hex\(b\):([0-9a-f,]+)', text)
    if not match:
        return None
    file_time = int.from_bytes(bytes.fromhex(match.group(1).replace(",", "")), "little")
    return file_time / FILE_TIME_UNITS_PER_SECOND - FILE_TIME_UNIX_EPOCH


def start_serving_reporter(prefix, tmp_path, round_number):
    # From a folder with blanks in its name, as under Program Files, which
    # the reporter's command line for its reporting instance must quote:
    # unquoted, Windows would run C:\Program Files\Tarna.exe, planted here.
    program = prefix.drive_c / "Program Files" / "Tarna Crash Test" / "setup.exe"
    program.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(harness.SETUP_EXE, program)
    mingw.build(_PLANTED % prefix.windows_path(planted_marker(prefix)).replace("\\", "\\\\"),
                prefix.drive_c / "Program Files" / "Tarna.exe")
    parent = mingw.build(_REPORTER_PARENT, tmp_path / "reporter_parent.exe", flags=["-municode"])
    pid_file, release = tmp_path / f"reporter{round_number}.pid", tmp_path / f"release{round_number}"
    process = prefix.start(parent, prefix.windows_path(program),
                           prefix.windows_path(pid_file), prefix.windows_path(release))
    # Written after it is made: wait for the number, not the file.
    proc.wait_for(lambda: pid_file.exists() and pid_file.read_text(), timeout=REPORTER_TIMEOUT,
                  what="reporter serving")
    return process, int(pid_file.read_text()), release


def crash_reporter_once(prefix, tmp_path, round_number):
    parent, reporter_pid, release = start_serving_reporter(prefix, tmp_path, round_number)
    try:
        result = prefix.run(CRASH_CLIENT, "inject", str(reporter_pid))
        assert result.returncode == 0, str(result)
        wait_for_reporters_to_end(prefix)
    finally:
        release.write_text("")
        prefix.finish(parent)


def test_a_crashed_reporter_reports_itself_at_most_once_in_three_days(prefix, tmp_path):
    collector = start_collector(prefix, tmp_path)
    prefix.env = {**prefix.env, URL_VARIABLE: COLLECTOR_URLS["http"],
                  "TARNA_CRASH_EMAIL": "tester@tarna.example"}

    crash_reporter_once(prefix, tmp_path, 1)
    assert not planted_marker(prefix).exists(), "the planted program ran instead"
    [post] = posts_of(collector)
    assert post["content_encoding"] is None
    assert_minidump_part(post)
    fields = single_values(post)
    assert fields["ptype"] == "crash_reporter"
    assert fields["Email"] == "tester@tarna.example"
    assert fields["prod"] == BRANDING["crash_upload_socorro_product_name"]
    assert_reporter_fields(fields)
    stored = last_self_report_time(prefix)
    assert stored and abs(stored - time.time()) < RUN_TIMEOUT, stored

    # The next crash of a reporter, the same day, is not reported.
    crash_reporter_once(prefix, tmp_path, 2)
    assert len(posts_of(collector, expected=2)) == 1
    assert last_self_report_time(prefix) == stored


# Another process of the same user that wants the installer to run without
# crash reporting: it registers with the reporter again and again, then
# keeps connections open that never say anything, reconnecting whenever the
# reporter drops one. It writes its process id and the number of
# registrations the reporter took to argv[2] and goes on until the file
# argv[3] appears.
_PIPE_HOG = r"""
#include <windows.h>
#include <stdio.h>
#define SILENT 8
static DWORD word;
static HANDLE Connect(const wchar_t* name) {
  HANDLE pipe = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
  if (pipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY &&
      WaitNamedPipeW(name, 100))
    pipe = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
  return pipe;
}
static int Register(const wchar_t* name) {
  DWORD request[6] = {0x54435201, (DWORD)&word, (DWORD)&word, 0, (DWORD)&word, 0};
  DWORD reply[4] = {0}, ack = 0x54435203, done = 0, mode = PIPE_READMODE_MESSAGE;
  HANDLE pipe = Connect(name);
  if (pipe == INVALID_HANDLE_VALUE) return 0;
  int ok = SetNamedPipeHandleState(pipe, &mode, NULL, NULL) &&
           WriteFile(pipe, request, sizeof(request), &done, NULL) &&
           ReadFile(pipe, reply, sizeof(reply), &done, NULL) && reply[0] == 0x54435202 &&
           WriteFile(pipe, &ack, sizeof(ack), &done, NULL);
  CloseHandle(pipe);
  return ok;
}
int wmain(int argc, wchar_t** argv) {
  wchar_t name[64];
  swprintf(name, 64, L"\\\\.\\pipe\\TarnaCrashReporter%ls", argv[1]);
  int registered = 0;
  for (int i = 0; i < 80; ++i) registered += Register(name);
  FILE* out = _wfopen(argv[2], L"w");
  if (!out) return 3;
  fprintf(out, "%lu %d", GetCurrentProcessId(), registered);
  fclose(out);
  HANDLE silent[SILENT];
  for (int i = 0; i < SILENT; ++i) silent[i] = INVALID_HANDLE_VALUE;
  while (GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES) {
    for (int i = 0; i < SILENT; ++i) {
      DWORD available = 0;
      if (silent[i] != INVALID_HANDLE_VALUE &&
          PeekNamedPipe(silent[i], NULL, 0, NULL, &available, NULL))
        continue;
      if (silent[i] != INVALID_HANDLE_VALUE) CloseHandle(silent[i]);
      silent[i] = Connect(name);
    }
    Sleep(10);
  }
  return 0;
}
"""


# What an installer run holds while its folder-permission helper waits for
# the package: the two events of the folder C:\hogged, named from its one
# spelling in upper case. Once the file argv[1] appears it says the run was
# interrupted, which ends the helper.
_PACKAGE_EVENTS = r"""
#include <windows.h>
int wmain(int argc, wchar_t** argv) {
  HANDLE ready = CreateEventW(NULL, TRUE, FALSE, L"Global\\TarnaInstaller/PackageReady/C:/HOGGED");
  HANDLE interrupted =
      CreateEventW(NULL, TRUE, FALSE, L"Global\\TarnaInstaller/InstallationInterrupted/C:/HOGGED");
  if (!ready || !interrupted) return 1;
  while (GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES) Sleep(50);
  SetEvent(interrupted);
  Sleep(1000);
  return 0;
}
"""


def registered_clients(prefix):
    return [int(pid) for pid in
            re.findall(r"Crash client registered: process (\d+)", reporter_log(prefix))]


def test_one_process_cannot_take_the_reporter_from_an_installer_process(prefix, tmp_path):
    dumps = prefix.drive_c / "dumps"
    prefix.env = {**prefix.env, "TARNA_CRASH_LOG_DIR": prefix.windows_path(dumps),
                  "TARNA_CRASH_KEEP_LOGS": "1", URL_VARIABLE: "http://127.0.0.1:9/none"}
    parent, reporter_pid, release = start_serving_reporter(prefix, tmp_path, 1)
    hog_exe = mingw.build(_PIPE_HOG, tmp_path / "pipe_hog.exe", flags=["-municode"])
    events_exe = mingw.build(_PACKAGE_EVENTS, tmp_path / "package_events.exe", flags=["-municode"])
    events = prefix.start(events_exe, prefix.windows_path(release))
    hog_result = tmp_path / "hog.txt"
    hog = prefix.start(hog_exe, str(reporter_pid), prefix.windows_path(hog_result),
                       prefix.windows_path(release))
    helper = None
    try:
        proc.wait_for(hog_result.exists, timeout=REPORTER_TIMEOUT, what="hog registered")
        hog_pid, registered = map(int, hog_result.read_text().split())
        assert registered <= 2, registered
        # An installer process that waits (the folder-permission helper,
        # waiting for its package) attaches to the reporter it is told of
        # while the hog holds its connections.
        helper = prefix.start(harness.SETUP_EXE, f"--crash-reporter-pid={reporter_pid}",
                              "--set-folder-permission=C:\\hogged",
                              "--permissions-for-user=nobody", "--wait-for-package=C:\\none",
                              f"--initial-pid={reporter_pid}")
        proc.wait_for(lambda: set(registered_clients(prefix)) - {hog_pid},
                      timeout=REPORTER_TIMEOUT, what="installer registered")
        [installer_pid] = set(registered_clients(prefix)) - {hog_pid}
        result = prefix.run(CRASH_CLIENT, "inject", str(installer_pid))
        assert result.returncode == 0, str(result)
        dump = dumps / f"tarna-crashlog-{reporter_pid}-1.dmp"
        proc.wait_for(lambda: f"Writing the dump of process {installer_pid}" in reporter_log(prefix)
                      and dump.exists(), timeout=REPORTER_TIMEOUT, what="installer dumped")
    finally:
        release.write_text("")
        prefix.finish(hog)
        if helper:
            prefix.finish(helper)
        prefix.finish(events)
        prefix.finish(parent)
    wait_for_reporters_to_end(prefix)
    assert exception_code(read_streams(dump.read_bytes())) == ACCESS_VIOLATION
