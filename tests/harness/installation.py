"""Running the installer and its uninstaller unattended, and reading back
what an installation left on the machine: its folder, its status file, its
registry and its processes."""

import filecmp
import json
import pathlib
import re
import shlex
import subprocess

from . import mingw, proc, snapshot

# The full installer takes the 32-bit package.
DEFAULT_FOLDER = pathlib.PurePosixPath("Program Files (x86)") / "Tarna"
BACKEND_TIMEOUT = 60
BROWSER_START_TIMEOUT = 30
BROWSER_QUIT_TIMEOUT = 30

# Kept out of the version folder: the lists are read, the starter goes to the
# installation folder's root, and only the taskbar helper of the machine's
# processor (64-bit here) stays.
NOT_IN_VERSION_FOLDER = {"files_list", "root_files_list", "starter.exe", "setup_helper.exe"}

UNINSTALL_KEYS = [root + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
                  for root in ("HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE")]
REMEMBERED_FOLDER = ("HKEY_CURRENT_USER\\Software\\Tarna Software", '"Last Steady Install Path"=')
# A file of the user's in the installation folder, which no uninstallation takes.
USER_FILE = "my notes.txt"

# Ends once the sample browser's window exists (a message-only one without a
# display), or with 1 after |argv[1]| tenths of a second.
_BROWSER_WAITER = r"""
#include <windows.h>
int wmain(int argc, wchar_t** argv) {
  const wchar_t* name = L"TarnaSampleBrowser";
  for (int i = 0; i < _wtoi(argv[1]); ++i, Sleep(100))
    if (FindWindowW(name, NULL) || FindWindowExW(HWND_MESSAGE, NULL, name, NULL)) return 0;
  return 1;
}
"""


def wait_for_backends(prefix, timeout=BACKEND_TIMEOUT, started=False):
    """Waits until every backend process that logged its start has ended;
    with |started|, until at least one has, too."""
    def done():
        logs = [text for _, text in prefix.installer_logs()
                if re.search(r"Command line: .* --backend", text)]
        return (logs or not started) and all("Installer backend exiting" in text for text in logs)
    proc.wait_for(done, timeout=timeout, what="backends ended")


def run_installer(prefix, installer, *args, env=None):
    copy = prefix.drive_c / installer.name
    copy.write_bytes(installer.read_bytes())
    result = prefix.run(copy, "--silent", *args, env=env)
    wait_for_backends(prefix)
    return result


def logged(prefix, line):
    return any(line in text for _, text in prefix.installer_logs())


def installer_processes(prefix):
    """Host process ids of the prefix's installer processes: the front end,
    the backends and the crash reporter, all started from a setup.exe."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            environ = (entry / "environ").read_bytes().split(b"\0")
            command = (entry / "cmdline").read_bytes().lower()
        except OSError:
            continue
        if f"WINEPREFIX={prefix.path}".encode() in environ and b"setup.exe" in command:
            found.append(int(entry.name))
    return found


def relative_files(folder):
    return {p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file()}


def status(folder):
    return json.loads((folder / "installation_status.json").read_text(encoding="utf-8"))


def assert_version_folder(version_folder, unpacked):
    expected = relative_files(unpacked) - NOT_IN_VERSION_FOLDER
    assert relative_files(version_folder) == expected
    for name in expected:
        assert filecmp.cmp(unpacked / name, version_folder / name, shallow=False), name


def assert_no_package_left(prefix):
    # The download folder keeps only the logs of the run (and the host's own
    # copy of its library): no unpack folder, no archive.
    left = {p.name for p in prefix.installer_temp.iterdir()} if prefix.installer_temp.is_dir() \
        else set()
    assert not {name for name in left if not name.endswith((".log", ".dll"))}, left


def registry_export(prefix, tmp_path, name):
    """The current user's and the machine's registry as {key: exported value
    lines}, without the keys Wine maintains itself."""
    return snapshot.registry(prefix, tmp_path / name)


def changed_keys(before, after):
    return {key for key in before.keys() | after.keys() if before.get(key) != after.get(key)}


def registered_uninstall_command(prefix, keys):
    """The UninstallString of the one uninstall entry the installation added."""
    entries = [key for key in keys
               if any(key.startswith(parent + "\\") for parent in UNINSTALL_KEYS)]
    assert len(entries) == 1, sorted(keys)
    command = prefix.reg_value(entries[0], "UninstallString")
    assert command, entries[0]
    return command


def product_uninstall_entries(prefix):
    """The names of the product's uninstall entries in both roots and both
    registry views (which Wine may show as one): those whose command runs a
    program of the product."""
    found = set()
    for parent in UNINSTALL_KEYS + [UNINSTALL_KEYS[1].replace("Software\\", "Software\\Wow6432Node\\")]:
        listed = prefix.run("reg", "query", parent)
        for line in listed.stdout.splitlines():
            key = line.strip()
            if key.startswith(parent + "\\") and "starter.exe" in (
                    prefix.reg_value(key, "UninstallString") or "").lower():
                found.add(key.rsplit("\\", 1)[1])
    return sorted(found)


def run_uninstall_command(prefix, command, *extra, env=None):
    # The registered command names the starter and its switch; the uninstaller
    # runs unattended only when asked to. Wine finds the program by its
    # Windows path, whatever its case.
    program, *args = shlex.split(command.replace("\\", "/"))
    result = prefix.run(program.replace("/", "\\"), *args, "--silent", *extra, env=env)
    wait_for_backends(prefix)
    return result


def shortcuts(prefix):
    return {p for p in prefix.drive_c.rglob("*.lnk") if "Tarna" in p.name}


def profile_folders(prefix):
    """The browser's profiles and its cache, in the user's roaming and local
    application data."""
    app_data = prefix.drive_c / "users" / prefix.user_name / "AppData"
    return (app_data / "Roaming" / "Tarna Software" / "Tarna Steady",
            app_data / "Local" / "Tarna Software" / "Tarna Steady")


class Browser:
    """The installed sample browser, started from its version folder."""

    def __init__(self, prefix, exe, tmp_path):
        self.prefix, self.exe = prefix, exe
        self.waiter = mingw.build(_BROWSER_WAITER, tmp_path / "wait_for_browser.exe",
                                  flags=["-municode"])
        self.process = proc.popen(prefix.command(["wine", str(exe)]), env=prefix.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        result = prefix.run(self.waiter, str(BROWSER_START_TIMEOUT * 10),
                            timeout=BROWSER_START_TIMEOUT + 30)
        assert result.returncode == 0, (f"the browser never showed its window (its exit code: "
                                        f"{self.process.poll()}): {result}")

    def quit(self):
        if self.process.poll() is None:
            self.prefix.run(self.exe, "--quit", timeout=BROWSER_QUIT_TIMEOUT)
            self.process.wait(BROWSER_QUIT_TIMEOUT)
