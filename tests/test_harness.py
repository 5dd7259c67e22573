"""The harness's own guarantees that later tests lean on."""

import sys

import pytest

import harness


def test_prefix_is_a_private_copy_with_its_own_network(prefix):
    # Registry writes must not reach the base prefix through a hard link.
    key = r"HKCU\Software\TarnaHarnessProbe"
    assert prefix.run("reg", "add", key, "/v", "probe", "/d", "written", "/f").returncode == 0
    assert prefix.reg_value(key, "probe") == "written"
    prefix.close(remove=False)
    base_user_reg = (harness.paths.BASE_PREFIX / "user.reg").read_text(errors="replace")
    assert "TarnaHarnessProbe" not in base_user_reg
    assert "TarnaHarnessProbe" in (prefix.path / "user.reg").read_text(errors="replace")
    for name in ("Desktop", "Documents", "Downloads"):
        folder = prefix.drive_c / "users" / prefix.user_name / name
        assert folder.is_dir() and not folder.is_symlink()


def test_server_in_the_namespace_is_reachable_only_from_inside(prefix):
    server, line = prefix.netns.start_server(
        [sys.executable, "-u", "-c",
         "import http.server, socketserver\n"
         "s = socketserver.TCPServer(('127.0.0.1', 8080), http.server.SimpleHTTPRequestHandler)\n"
         "print('ready', flush=True)\n"
         "s.serve_forever()\n"], cwd=prefix.drive_c)
    assert line == "ready"
    fetch = [sys.executable, "-c",
             "import urllib.request; print(urllib.request.urlopen("
             "'http://127.0.0.1:8080/', timeout=5).status)"]
    assert prefix.netns.run(fetch, timeout=30).stdout.strip() == "200"
    outside = [sys.executable, "-c",
               "import socket; socket.create_connection(('1.1.1.1', 80), timeout=3)"]
    assert prefix.netns.run(outside, timeout=30).returncode != 0


@pytest.mark.parametrize("version, reported", [("win10", "10.0"), ("winxp", "5.2")])
def test_windows_version_is_set_per_prefix(prefix, version, reported):
    prefix.set_windows_version(version)
    key = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion"
    assert prefix.reg_value(key, "CurrentVersion") == reported
