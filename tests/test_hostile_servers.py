"""The network installer against servers that misbehave on purpose: replies
that never end, servers that stall, redirects that loop or lead elsewhere.
Each refusal ends with the result code of a package that cannot be fetched
and its log line, and leaves nothing installed and nothing behind; a stall
is timed out and retried; what killed installers left in the temporary
folder is removed, what a running one holds is not."""

import json
import re
import time

import pytest

import harness
from harness import mingw, proc
from harness.results import ExitCode
from harness.servers import (PORTS, assert_nothing_installed, request_accounts, run_setup, sha256,
                             url, wait_for_network_backends)

# Far below the time-outs of the installer (30 s), and far above what the
# log of a refusal needs.
MAX_LOG_BYTES = 512 * 1024
REPLY_LIMIT = 1 << 20
MAX_REDIRECTS = 10
# The installer tries six times before it gives up.
ATTEMPTS = 6
REQUEST_TIMEOUT = 30


def logs_of(prefix):
    return "".join(text for _, text in prefix.installer_logs())


def requests_to(service, path):
    """The requests for |path|, not those that name it in their query."""
    return [a for a in request_accounts(service, path) if a["path"].startswith(path)]


def cache_entries(prefix):
    """Files in the user's WinINet cache, wherever this Windows keeps it."""
    local = prefix.drive_c / "users" / prefix.user_name / "AppData" / "Local" / "Microsoft"
    roots = [local / "Windows" / "INetCache", local / "Windows" / "Temporary Internet Files"]
    # WinINet keeps its index there even when it stores nothing.
    return [path for root in roots if root.is_dir() for path in root.rglob("*")
            if path.is_file() and path.name != "index.dat"]


def package_reply(tmp_path, package, name="reply.json"):
    path = tmp_path / name
    path.write_text(json.dumps({"installer": url("http", "ok", "package", path=package),
                                "installer_checksum": sha256(package)}))
    return path


# Where a refused redirect would have led; nothing may reach it.
ELSEWHERE = f"http://127.0.0.2:{PORTS['http']}/ok/elsewhere-target"
PLAIN = f"http://localhost:{PORTS['http']}/ok/plain-target"


def _refusal_cases():
    """(name, makes the service URL from tmp_path, expected log text)."""
    def endless(tmp_path):
        return url("http", "endless", "endless")

    def long_text(tmp_path):
        # Within the limit, but no JSON: its excerpt is what the log keeps.
        path = tmp_path / "long.txt"
        path.write_bytes(b"x" * (REPLY_LIMIT - 1))
        return url("http", "ok", "long", path=path)

    def loop(tmp_path):
        return url("http", "loop", "loop")

    def elsewhere(tmp_path):
        # A 307 would carry the tracking data along.
        return url("http", "r307", "elsewhere", to=ELSEWHERE)

    def service_to_plain_http(tmp_path):
        # The tracking data would go in the clear, and the checksums come
        # back unprotected.
        return url("https", "r307", "plain-service", to=PLAIN)

    def package_to_plain_http(tmp_path):
        package = tmp_path / "package"
        package.write_bytes(b"a package")
        reply = tmp_path / "reply.json"
        reply.write_text(json.dumps({
            "installer": url("https", "redirect", "plain-package", to=f"{PLAIN}?path={package}"),
            "installer_checksum": sha256(package)}))
        return url("https", "ok", "secure-reply", path=reply)

    def file_scheme(tmp_path):
        return url("http", "redirect", "file", to="file:///C:/windows/win.ini")

    return [
        ("endless_reply", endless, f"The reply is longer than {REPLY_LIMIT} bytes"),
        ("long_reply", long_text,
         f"Failed parsing json reply: Invalid JSON {'x' * 512}... ({REPLY_LIMIT - 1} bytes)"),
        ("redirect_loop", loop, f"More than {MAX_REDIRECTS} redirects in a row"),
        ("redirect_elsewhere", elsewhere, f"Redirect URL is disallowed {ELSEWHERE}"),
        ("service_redirect_to_http", service_to_plain_http,
         f"Redirect from HTTPS to plain HTTP refused: {PLAIN}"),
        ("package_redirect_to_http", package_to_plain_http,
         f"Redirect from HTTPS to plain HTTP refused: {PLAIN}"),
        ("redirect_to_file", file_scheme, "Redirect URL is disallowed file:///C:/windows/win.ini"),
    ]


@pytest.mark.parametrize("make_url,reason", [case[1:] for case in _refusal_cases()],
                         ids=[case[0] for case in _refusal_cases()])
def test_refuses_a_hostile_download_service(prefix, service, tmp_path, make_url, reason):
    result = run_setup(prefix, make_url(tmp_path))
    assert result.returncode == ExitCode.PACKAGE_FETCH_FAILED, str(result)
    logs = logs_of(prefix)
    assert reason in logs
    assert len(logs.encode()) < MAX_LOG_BYTES
    assert_nothing_installed(prefix)
    assert not cache_entries(prefix)

    # Nothing reaches a target that was refused; a loop is cut short.
    assert not requests_to(service, "/ok/elsewhere-target")
    assert not requests_to(service, "/ok/plain-target")
    assert len(requests_to(service, "/loop/")) <= ATTEMPTS * (MAX_REDIRECTS + 1)


def test_follows_an_allowed_redirect_with_the_tracking_data(prefix, packaged, service, tmp_path):
    reply = package_reply(tmp_path, packaged / "tarna_package")
    target = f"http://127.0.0.1:{PORTS['http']}/ok/moved-service?path={reply}"
    result = run_setup(prefix, url("http", "r307", "service", to=target), "--medium=redirect")
    assert result.returncode == 0, str(result)
    wait_for_network_backends(prefix)
    [moved] = requests_to(service, "/ok/moved-service")
    assert moved["method"] == "POST" and moved["body"]
    # Neither the reply nor the package stays in the cache.
    assert not cache_entries(prefix)


@pytest.mark.parametrize("plan", ["hang", "trickle", "hold"])
def test_a_stalled_request_times_out_and_is_retried(prefix, packaged, service, tmp_path, plan):
    reply = package_reply(tmp_path, packaged / "tarna_package")
    started = time.monotonic()
    result = run_setup(prefix, url("http", f"{plan}+ok", "stalled", path=reply))
    assert result.returncode == 0, str(result)
    wait_for_network_backends(prefix)
    # One stall, one time-out: the retry got the answer.
    assert len(requests_to(service, f"/{plan}+ok/stalled")) == 2
    # Timed out by WinINet or by the installer's own watch, the request was
    # a lost connection (12002, ERROR_INTERNET_TIMEOUT). Only the watch sees
    # a trickle, which restarts WinINet's receive time-out with each byte.
    logs = logs_of(prefix)
    assert re.search(r"(connectivity issues|loss of connectivity): .*\(0x2EE2\)", logs)
    if plan == "trickle":
        assert re.search(r"Request timed out: \d+ bytes in 30 seconds", logs)
    assert time.monotonic() - started < 3 * REQUEST_TIMEOUT + 60


_FOLDER_HOLDER = r"""
#include <windows.h>
// Holds the folder argv[1] as a running installer holds its own, then says
// so by making the file argv[2].
int wmain(int argc, wchar_t** argv) {
  HANDLE folder = CreateFileW(argv[1], FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  if (folder == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL));
  Sleep(INFINITE);
  return 0;
}
"""


def test_removes_the_folders_of_killed_installers_only(prefix, packaged, service, tmp_path):
    temp = prefix.installer_temp
    abandoned = [temp / "tarna_package_202001010000000", temp / "companion_20200101000000"]
    held = temp / "tarna_package_202001010000010"
    for folder in abandoned + [held]:
        folder.mkdir(parents=True)
        (folder / "tarna_package").write_bytes(b"left behind")
    holder = mingw.build(_FOLDER_HOLDER, tmp_path / "holder.exe", flags=["-municode"])
    holding = prefix.drive_c / "holding"
    process = prefix.start(holder, prefix.windows_path(held), prefix.windows_path(holding))
    try:
        proc.wait_for(holding.exists, timeout=30, what="folder held")
        result = run_setup(prefix, url("http", "ok", "service",
                                       path=package_reply(tmp_path, packaged / "tarna_package")))
        assert result.returncode == 0, str(result)
        wait_for_network_backends(prefix)
        assert not any(folder.exists() for folder in abandoned)
        assert (held / "tarna_package").read_bytes() == b"left behind"
        # This run's own folders went with it.
        assert not [f for f in temp.glob("tarna_package_*") if f != held]
    finally:
        proc.kill_group(process)
        prefix.finish(process)


# A statistics collector that takes every connection and never answers.
_STALLED_COLLECTOR = r"""
import socket, time
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 9000))
server.listen(16)
print("ready", flush=True)
held = []
while True:
    connection, _ = server.accept()
    held.append(connection)
    print("connection", time.monotonic(), flush=True)
"""


def test_a_stalled_statistics_collector_is_timed_out_and_retried(prefix, service):
    collector, _ = prefix.netns.start_server(["/usr/bin/python3", "-c", _STALLED_COLLECTOR])

    def connections():
        lines = b"".join(collector.output).decode().splitlines()
        return [float(line.split()[1]) for line in lines if line.startswith("connection ")]

    process = prefix.start(harness.SETUP_EXE, "--silent", "--test-avro-srv",
                           f"--internal-package-server={url('http', 's404', 'service')}")
    try:
        # The first post is given up after its time-out and sent again after
        # the sender's first delay (0.8 s).
        proc.wait_for(lambda: len(connections()) >= 2, timeout=3 * REQUEST_TIMEOUT,
                      what="statistics sent again")
        first, second = connections()[:2]
        assert REQUEST_TIMEOUT - 1 < second - first < REQUEST_TIMEOUT + 10
    finally:
        proc.kill_group(process)
        prefix.finish(process)
