"""The bootstrap for older Windows from end to end, under Wine reporting
Windows XP: it fetches the installer over HTTPS from a server on loopback,
checks who signed it and which build it is, and hands over to it; whatever
is not genuine is never started.

The harness builds the bootstrap once more with its download host set to
that server (the setting a maker's build gives its redirector's name); the
test root certificate and every signing certificate are made at test time."""

import time

import pytest

import harness
from harness.bootstrap import (HOST, INTERNET_SETTINGS, PORT, RETRY_PAUSE, RUN_TIMEOUT,
                               assert_handed_over, file_requests, requests, run_bootstrap,
                               set_secure_protocols, start_server)


@pytest.mark.parametrize("installer, version", [
    ("genuine", None),
    ("genuine", "2130.75.9"),
    ("dual", None),  # Another publisher's signature first, ours nested in it.
    ("expired_stamped", None),  # Run out since, but timestamped while in force.
])
def test_genuine_installer_is_fetched_run_with_the_command_line_and_deleted(
        xp, kit, installer, version):
    server = start_server(xp, kit, installer)
    run = run_bootstrap(xp, "--silent", "--language=de", version=version)
    assert_handed_over(run, "--silent --language=de")
    assert [r["path"] for r in requests(server)] == ["/tarna/winxpvista/windows",
                                                       "/files/installer.exe"]


@pytest.mark.parametrize("installer, version, redirect", [
    ("foreign", None, None),
    ("self_made", None, None),  # Our name on a certificate of no trusted root.
    ("forged_nest", None, None),  # The same, nested in another publisher's genuine one.
    ("copied_nest", None, None),  # Our genuine signature, made for another file.
    ("altered", None, None),
    ("expired", None, None),  # Run out, and nothing says it was in force.
    ("genuine", "2130.74", None),
    ("genuine", "2830.34", None),
    ("genuine", "2130", None),
    ("genuine", "0.80", None),
    ("genuine", "+2130.80", None),
    ("genuine", "x.80", None),
    ("genuine", "-", None),  # No answer at all.
    ("genuine", None, f"https://evillocalhost:{PORT}/files/installer.exe"),
    ("genuine", None, f"https://elsewhere.example:{PORT}/files/installer.exe"),
])
def test_what_is_not_genuine_is_refused_and_never_started(xp, kit, installer, version,
                                                           redirect):
    server = start_server(xp, kit, installer, redirect=redirect)
    run = run_bootstrap(xp, "--silent", version=version)
    assert run.result.returncode == 101, str(run.result)
    assert run.told_failure
    assert run.installer_command is None
    assert run.leftovers == []
    if redirect:  # The refused host is never contacted.
        assert [r["path"] for r in requests(server)] == ["/tarna/winxpvista/windows"]


def test_no_server_at_all_ends_with_101_at_once_and_says_nothing(xp, kit):
    started = time.monotonic()
    run = run_bootstrap(xp, "--silent")
    assert run.result.returncode == 101, str(run.result)
    assert time.monotonic() - started < RETRY_PAUSE, "waited for a server that is not there"
    assert not run.told_failure
    assert run.installer_command is None
    assert run.leftovers == []


# Serves the file argv[1] over plain HTTP on port argv[2] for every GET,
# printing "GET" and the path for each.
_PLAIN_FILE_SERVER = r"""
import http.server, sys
content = open(sys.argv[1], "rb").read()
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        print("GET", self.path, flush=True)
        self.send_response(200)
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        self.wfile.write(content)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), Handler)
print("ready", flush=True)
server.serve_forever()
"""
PLAIN_PORT = 8080


def test_a_redirect_to_plain_http_is_refused_and_nothing_is_run(xp, kit):
    # The maker's genuine file: only the way it would come makes it unfit.
    plain, _ = xp.netns.start_server(["/usr/bin/python3", "-c", _PLAIN_FILE_SERVER,
                                      str(kit["files"]["genuine"]), str(PLAIN_PORT)])
    server = start_server(xp, kit, "genuine",
                          redirect=f"http://localhost:{PLAIN_PORT}/files/installer.exe")
    run = run_bootstrap(xp, "--silent")
    assert run.result.returncode == 101, str(run.result)
    assert run.told_failure
    assert run.installer_command is None
    assert [r["path"] for r in requests(server)] == ["/tarna/winxpvista/windows"]
    assert not [line for line in plain.output if line.startswith(b"GET")]


@pytest.mark.parametrize("plan, ranges", [
    ("cut:5000,range", [None, "bytes=5000-"]),
    # A server that ignores the range sends the whole file again; it
    # replaces what came before rather than being appended to it.
    ("cut:5000,full", [None, "bytes=5000-"]),
    # A busy server's page never ends up in the file.
    ("503,full", [None, None]),
])
def test_interrupted_and_refused_transfers_still_deliver_the_file(xp, kit, plan, ranges):
    server = start_server(xp, kit, "genuine", plan=plan)
    assert_handed_over(run_bootstrap(xp))
    assert [r["range"] for r in file_requests(server)] == ranges


def test_a_resume_that_brings_nothing_waits_before_the_next_attempt(xp, kit):
    server = start_server(xp, kit, "genuine", plan="cut:5000,empty206,range")
    assert_handed_over(run_bootstrap(xp))
    files = file_requests(server)
    assert [r["range"] for r in files] == [None, "bytes=5000-", "bytes=5000-"]
    assert files[1]["time"] - files[0]["time"] < RETRY_PAUSE / 2  # Progress: at once.
    assert files[2]["time"] - files[1]["time"] >= RETRY_PAUSE - 0.5  # Nothing: a counted retry.


@pytest.mark.parametrize("kind, value, raised", [
    ("missing", None, 0xA0),
    ("REG_DWORD", 0x28, 0xA8),
    ("REG_DWORD", 0xA00, None),  # Names newer protocols only: left as it is.
    ("REG_SZ", "32", None),  # Not a number we can read: left as it is.
])
def test_tls_setting_is_raised_and_the_host_started_again(xp, kit, kind, value, raised):
    if kind == "missing":
        xp.run("reg", "delete", INTERNET_SETTINGS, "/v", "SecureProtocols", "/f")
    else:
        set_secure_protocols(xp, value, kind)
    start_server(xp, kit, "genuine")
    run = run_bootstrap(xp, "--silent")
    record = xp.drive_c / "record.txt"
    if raised is None:
        assert_handed_over(run, "--silent")
        return
    # This run ends at once; the one it started does the download.
    assert run.result.returncode == 101, str(run.result)
    assert xp.reg_value(INTERNET_SETTINGS, "SecureProtocols") == hex(raised)
    harness.proc.wait_for(lambda: record.exists() and record.stat().st_size > 0,
                          timeout=RUN_TIMEOUT, what="the relaunched download")
    assert record.read_text().endswith(f' --tracking-data-source-executable="{HOST}"')
