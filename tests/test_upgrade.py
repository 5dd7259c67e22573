"""Upgrades over an installation whose browser is still running: each
installer carries a later version of the application with other files, and
what it replaces, keeps and clears away is checked on disk."""

import filecmp
import json
import re
import subprocess

import pytest

import harness
from harness import mingw, packaging, proc
from test_silent_install import APPEND_PAYLOAD, DEFAULT_FOLDER, relative_files, run_installer

BROWSER_START_TIMEOUT = 30
BROWSER_QUIT_TIMEOUT = 30

# The product's version is the branding document's major delta added to the
# build's major number, so an installer whose library carries a larger delta
# is a later build of the same release stream. The document is stored as it
# is in the library, and the library as it is in the host.
BRANDING_DELTA = b'"major_delta": 0,'

# The version folder also gets the lists, the starter stays at the root, and
# only the taskbar helper of the machine's processor (64-bit here) is kept.
NOT_IN_VERSION_FOLDER = {"files_list", "root_files_list", "starter.exe", "setup_helper.exe"}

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


def later_build(program, delta, path):
    """|program| (the installer host, or a program that carries the same
    branding document) reporting a version |delta| majors later."""
    image = program.read_bytes()
    assert BRANDING_DELTA in image, f"{program} no longer carries the branding document as text"
    path.write_bytes(image.replace(BRANDING_DELTA, b'"major_delta": %d,' % delta))
    return path


def make_package(folder, name, delta, setup=harness.SETUP_EXE):
    """An installer of version |delta| majors after the build's, whose
    application has files of its own: notes/<name>.txt, and shared.txt with
    text naming the version. The package's own setup.exe, which runs the
    steps, is |setup| of that version."""
    app = folder / f"app_{name}"
    (app / "notes").mkdir(parents=True)
    (app / "notes" / f"{name}.txt").write_text(f"only in {name}\n")
    (app / "shared.txt").write_text(f"shared file of {name}\n" * (delta + 1))
    out = folder / f"package_{name}"
    unpacked = packaging.make_package(app, out, unpack=True) / "unpacked"
    host = later_build(harness.SETUP_EXE, delta, out / "host.exe")
    later_build(setup, delta, unpacked / "setup.exe")
    archive = out / "later.7z"
    subprocess.run(["7zz", "a", "-t7z", "-mx=1", "-bd", "-bso0", str(archive), "."], check=True,
                   cwd=unpacked, timeout=120)
    installer = out / f"Tarna{name}Setup.exe"
    subprocess.run(["/usr/bin/python3", str(APPEND_PAYLOAD), str(host), str(archive),
                    str(installer)], check=True, timeout=60)
    return installer, unpacked


@pytest.fixture(scope="module")
def packages(tmp_path_factory):
    folder = tmp_path_factory.mktemp("versions")
    return [make_package(folder, name, delta) for delta, name in enumerate("ABCD")]


def status(folder):
    return json.loads((folder / "installation_status.json").read_text(encoding="utf-8"))


def assert_version_folder(version_folder, unpacked):
    expected = relative_files(unpacked) - NOT_IN_VERSION_FOLDER
    assert relative_files(version_folder) == expected
    for name in expected:
        assert filecmp.cmp(unpacked / name, version_folder / name, shallow=False), name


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


def old_statuses(folder):
    """The kept status files, by name, each named after the status file and
    the second it was replaced in."""
    kept = {p.name: json.loads(p.read_text(encoding="utf-8"))
            for p in (folder / "old_status").iterdir()}
    assert all(re.fullmatch(r"installation_status\.json\.\d+", name) for name in kept), kept
    return sorted(kept.values(), key=lambda s: s["version"])


def upgrade(prefix, folder, package, previous):
    """Runs the upgrade to |package|; its version is one major after
    |previous|'s, and it keeps the installation's id."""
    installer, unpacked = package
    result = run_installer(prefix, installer)
    assert result.returncode == 0, str(result)
    new = status(folder)
    major, rest = previous["version"].split(".", 1)
    assert new["version"] == f"{int(major) + 1}.{rest}"
    assert new["_subfolder"] == new["version"]
    assert new["app_id"] == previous["app_id"]
    assert_version_folder(folder / new["_subfolder"], unpacked)
    assert {f.replace("\\", "/") for f in new["files"]} == \
        relative_files(unpacked) - NOT_IN_VERSION_FOLDER
    assert filecmp.cmp(unpacked / "starter.exe", folder / "starter.exe", shallow=False)
    return new


def test_upgrades_while_the_browser_runs_and_clears_old_versions_once_free(prefix, packages,
                                                                           tmp_path):
    folder = prefix.drive_c / DEFAULT_FOLDER
    (installer_a, unpacked_a), package_b, package_c, package_d = packages
    result = run_installer(prefix, installer_a)
    assert result.returncode == 0, str(result)
    status_a = status(folder)
    folder_a = folder / status_a["_subfolder"]
    assert_version_folder(folder_a, unpacked_a)

    browser = Browser(prefix, folder_a / "tarna.exe", tmp_path)
    try:
        # The replaced status is kept for the next upgrade to clear away.
        status_b = upgrade(prefix, folder, package_b, status_a)
        assert_version_folder(folder_a, unpacked_a)
        assert old_statuses(folder) == [status_a]

        # The next one cannot remove the running version: its files are all
        # put back and its status kept for a later try.
        status_c = upgrade(prefix, folder, package_c, status_b)
        assert_version_folder(folder_a, unpacked_a)
        assert_version_folder(folder / status_b["_subfolder"], package_b[1])
        assert old_statuses(folder) == [status_a, status_b]
    finally:
        browser.quit()

    # Once free, every version whose status was kept goes.
    status_d = upgrade(prefix, folder, package_d, status_c)
    assert not folder_a.exists()
    assert not (folder / status_b["_subfolder"]).exists()
    assert_version_folder(folder / status_c["_subfolder"], package_c[1])
    assert old_statuses(folder) == [status_c]
    assert sorted(p.name for p in folder.iterdir() if p.is_dir()) == sorted(
        ["old_status", status_c["_subfolder"], status_d["_subfolder"]])
