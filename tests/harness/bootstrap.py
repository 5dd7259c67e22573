"""The bootstrap for older Windows, built once more with its download host
set to a server on loopback, and runs of it in a prefix that reports
Windows XP: the signed installer variants it is offered, the server, and
the failure message a user would answer."""

import json
import shutil
import subprocess
import threading

from cryptography.x509.oid import ExtendedKeyUsageOID

from . import mingw, netns, paths, trust, wineprefix
from .authenticode import Identity, TimestampAuthority, copy_nested_signature, sign

PORT = 8443
EXPECTED_SIGNER = "Tarna Software AS"  # The branding document's signer.
SERVER = paths.ROOT / "tests" / "servers" / "legacy_download_server.py"
BUILD_DIR = paths.OUT / "tests" / "legacy_loopback"
BUILD_TIMEOUT = 300
INTERNET_SETTINGS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
TLS_ENABLED = 0xA80  # TLS 1.0 to 1.2: the bootstrap leaves it alone.
RUN_TIMEOUT = 90
RETRY_PAUSE = 6.0
DISPLAY_TIMEOUT = 20
FAILURE_CAPTION = "Dowloading Windows XP compatible installer"
OK_BUTTON_FROM_BOTTOM = 21
HOST = r"C:\dl\legacy_setup.exe"

# Answers --internal-version with $TARNA_TEST_VERSION ("-" for nothing), and
# otherwise records its command line in $TARNA_TEST_RECORD and ends with 7:
# the bootstrap's own result must not depend on it.
_INSTALLER = r"""
#include <windows.h>
#include <stdio.h>
int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && lstrcmpW(argv[1], L"--internal-version") == 0) {
    char answer[64] = "2130.75";
    GetEnvironmentVariableA("TARNA_TEST_VERSION", answer, sizeof(answer));
    if (lstrcmpA(answer, "-") != 0) fputs(answer, stdout);
    return 0;
  }
  wchar_t record[MAX_PATH];
  if (!GetEnvironmentVariableW(L"TARNA_TEST_RECORD", record, MAX_PATH)) return 1;
  const wchar_t* line = GetCommandLineW();
  char text[8192];
  int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, text, sizeof(text), NULL, NULL);
  HANDLE file = CreateFileW(record, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  DWORD written;
  WriteFile(file, text, size - 1, &written, NULL);
  CloseHandle(file);
  return 7;
}
"""


def make_kit(folder):
    """The loopback build, the certificates and every installer variant, made
    in |folder|."""
    root = Identity(folder, "root", "Tarna Test Root", usage=None, ca=True, valid=(-365, 3650))
    ids = {
        "tarna": Identity(folder, "tarna", EXPECTED_SIGNER, issuer=root),
        "foreign": Identity(folder, "foreign", "Other Publisher Ltd", issuer=root),
        "self_made": Identity(folder, "self_made", EXPECTED_SIGNER),
        "tls": Identity(folder, "tls", "localhost", issuer=root,
                        usage=ExtendedKeyUsageOID.SERVER_AUTH, dns="localhost"),
    }
    plain = mingw.build(_INSTALLER, folder / "installer.exe", flags=["-municode"])
    other = folder / "other.exe"  # Another file, for a signature copied from it.
    other.write_bytes(plain.read_bytes() + b"\0" * 512)
    files = {"unsigned": plain, "genuine": sign(ids["tarna"], plain, folder / "genuine.exe"),
             "foreign": sign(ids["foreign"], plain, folder / "foreign.exe"),
             "self_made": sign(ids["self_made"], plain, folder / "self_made.exe")}
    files["dual"] = sign(ids["tarna"], files["foreign"], folder / "dual.exe", nest=True)
    files["forged_nest"] = sign(ids["self_made"], files["foreign"], folder / "forged.exe",
                                nest=True)
    files["copied_nest"] = copy_nested_signature(
        sign(ids["tarna"], sign(ids["foreign"], other, folder / "o1.exe"), folder / "o2.exe",
             nest=True), files["foreign"], folder / "copied.exe")
    # A certificate that has run out since, with and without a timestamp
    # from the time it was in force.
    expired = Identity(folder, "expired", EXPECTED_SIGNER, issuer=root, valid=(-30, -2))
    authority = Identity(folder, "tsa", "Tarna Test Timestamps", issuer=root,
                         usage=ExtendedKeyUsageOID.TIME_STAMPING, valid=(-60, 365))
    files["expired"] = sign(expired, plain, folder / "expired.exe")
    with TimestampAuthority(authority, days_ago=10) as url:
        files["expired_stamped"] = sign(expired, plain, folder / "stamped.exe", timestamp_url=url)
    altered = bytearray(files["genuine"].read_bytes())
    altered[0x500] ^= 0xFF  # Inside the code.
    files["altered"] = folder / "altered.exe"
    files["altered"].write_bytes(altered)
    return {"ids": ids, "root": root, "files": files, "bin": loopback_build()}


def loopback_build():
    """The bootstrap and its host, with the download host set to the server."""
    with wineprefix.file_lock(BUILD_DIR.with_suffix(".lock"), timeout=BUILD_TIMEOUT):
        if not (BUILD_DIR / "build.ninja").exists():
            subprocess.run(["cmake", "-S", str(paths.ROOT / "legacy_setup"), "-B",
                            str(BUILD_DIR), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                            f"-DCMAKE_TOOLCHAIN_FILE={paths.ROOT}/cmake/mingw-i686.cmake",
                            "-DTARNA_MINGW_THREADS=win32",
                            f"-DTARNA_LEGACY_DOWNLOAD_HOST=localhost:{PORT}"],
                           check=True, capture_output=True, timeout=BUILD_TIMEOUT)
        subprocess.run(["cmake", "--build", str(BUILD_DIR)], check=True, capture_output=True,
                       timeout=BUILD_TIMEOUT)
    return BUILD_DIR / "bin"


def prepare_xp(prefix, kit):
    """A prefix that reports Windows XP, trusts the test root and lets the
    download use TLS, with a screen of its own (the bootstrap shows a
    window); the host lies in C:\\dl."""
    start_display(prefix)
    prefix.set_windows_version("winxp")
    trust.trust_root(prefix, kit["root"].cert_der)
    set_secure_protocols(prefix, TLS_ENABLED)
    folder = prefix.drive_c / "dl"
    folder.mkdir()
    shutil.copy(kit["bin"] / "legacy_setup.exe", folder / "legacy_setup.exe")
    return prefix


def start_display(prefix):
    """An X server for the prefix, started before its first Wine process so
    that Wine's desktop takes it."""
    xvfb = prefix.netns.spawn(["Xvfb", "-displayfd", "1", "-nolisten", "tcp",
                               "-screen", "0", "800x600x24"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    number = netns._read_line(xvfb.stdout, DISPLAY_TIMEOUT).decode().strip()
    assert number.isdigit(), "Xvfb did not start"
    prefix.display = f":{number}"
    prefix.env = {**prefix.env, "DISPLAY": prefix.display}


class MessageBoxWatcher:
    """Answers the bootstrap's failure message with OK, as a user would, and
    remembers that it was shown."""

    def __init__(self, prefix):
        self.prefix, self.seen, self._stop = prefix, False, threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _xdotool(self, *args):
        return subprocess.run(self.prefix.command(["xdotool", *args]), capture_output=True,
                              text=True, timeout=10, env={"DISPLAY": self.prefix.display})

    def _watch(self):
        while not self._stop.wait(0.3):
            found = self._xdotool("search", "--name", f"^{FAILURE_CAPTION}$").stdout.split()
            if not found:
                continue
            self.seen = True
            # Without a window manager nothing has the keyboard focus, so
            # the OK button (centred at the bottom) is clicked.
            shape = dict(line.split("=", 1) for line in self._xdotool(
                "getwindowgeometry", "--shell", found[0]).stdout.split())
            if "WIDTH" in shape:
                self._xdotool("mousemove", "--window", found[0], str(int(shape["WIDTH"]) // 2),
                              str(int(shape["HEIGHT"]) - OK_BUTTON_FROM_BOTTOM), "click", "1")

    def stop(self):
        self._stop.set()
        self._thread.join(15)


def set_secure_protocols(prefix, value, kind="REG_DWORD"):
    result = prefix.run("reg", "add", INTERNET_SETTINGS, "/v", "SecureProtocols", "/t", kind,
                        "/d", str(value), "/f")
    assert result.returncode == 0, str(result)


def start_server(prefix, kit, installer, plan="full", redirect=None):
    tls = kit["ids"]["tls"]
    server, _ = prefix.netns.start_server(
        ["/usr/bin/python3", SERVER, str(PORT), tls.cert_pem, tls.key_pem,
         kit["files"][installer], plan, *([redirect] if redirect else [])])
    return server


def requests(server):
    return [json.loads(line) for line in server.output if line.startswith(b"{")]


def file_requests(server):
    """Requests for the file itself; every attempt asks the redirector first."""
    return [r for r in requests(server) if r["path"] == "/files/installer.exe"]


class Run:
    def __init__(self, prefix, result):
        self.result = result
        record = prefix.drive_c / "record.txt"
        self.installer_command = record.read_text() if record.exists() else None
        self.leftovers = sorted(p.name for p in prefix.temp.glob("legacy_setup xp*.exe"))


def run_bootstrap(prefix, *args, version=None):
    env = {"TARNA_TEST_RECORD": "C:\\record.txt"}
    if version is not None:
        env["TARNA_TEST_VERSION"] = version
    watcher = MessageBoxWatcher(prefix)
    try:
        result = prefix.run(prefix.drive_c / "dl" / "legacy_setup.exe", *args, env=env,
                            timeout=RUN_TIMEOUT)
    finally:
        watcher.stop()
    run = Run(prefix, result)
    run.told_failure = watcher.seen
    return run


def assert_handed_over(run, *args):
    """The installer ran with the host's command line and is gone again."""
    assert run.result.returncode == 0, str(run.result)
    assert not run.told_failure
    command = run.installer_command
    assert command is not None, "the installer did not run"
    target = command[1:command.index('"', 1)]
    assert target.startswith("C:\\users\\") and target.endswith("\\legacy_setup xp.exe")
    assert command.endswith(f' --tracking-data-source-executable="{HOST}"')
    assert " ".join(args) in command
    assert run.leftovers == []
