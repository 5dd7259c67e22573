"""A disk that fills up while the package is unpacked: the installer ends
with a result code of its own, nothing crashes and nothing of the run is
left behind. The full disk is a small memory file system mounted over the
installation folder's parent, where the package is unpacked, or over the
folders the payload is written to first, which the run then passes over.
An installation on a drive that has since filled up can still be removed."""

import contextlib
import ctypes
import json
import os

import pytest

from harness import paths
from harness.installation import assert_no_package_left, run_installer, wait_for_backends
from harness.installer_window import UNINSTALL
from harness.results import FAILURE_EXIT_CODES

# Too small for the sample's package, packed or unpacked.
DISK_SIZE = 512 * 1024

# The room the installer asks for on a drive, for an installation.
REQUIRED_BYTES = 200 * 1024 * 1024
MS_REMOUNT = 32

# mount(8) turns away anyone but root, even a user given the right to mount
# (as ./dev gives it), so the file system is mounted by the system call.
_libc = ctypes.CDLL(None, use_errno=True)


def _check(result, what, folder):
    if result != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"{what} {folder}: {os.strerror(error)}")


@contextlib.contextmanager
def small_disk(prefix, folder, size):
    """A file system of |size| bytes mounted on |folder| of |prefix| for the
    block. The prefix's processes end with it: one that outlives the
    installer (the crash reporter finishing its uploads, say) would keep the
    file system busy."""
    folder.mkdir(parents=True, exist_ok=True)
    _check(_libc.mount(b"tmpfs", bytes(folder), b"tmpfs", 0, f"size={size},mode=0777".encode()),
           "mounting a small disk on", folder)
    try:
        yield folder
    finally:
        prefix.end_processes()
        _check(_libc.umount2(bytes(folder), 0), "unmounting", folder)


def shrink_to_what_it_holds(folder, spare):
    """Leaves the file system on |folder| only |spare| bytes free."""
    stat = os.statvfs(folder)
    used = (stat.f_blocks - stat.f_bfree) * stat.f_frsize
    _check(_libc.mount(b"tmpfs", bytes(folder), b"tmpfs", MS_REMOUNT,
                       f"size={used + spare},mode=0777".encode()), "shrinking", folder)


def keep_logs(prefix, logs):
    """Puts |logs| back once the disk that held them is gone, for the report."""
    prefix.installer_temp.mkdir(parents=True, exist_ok=True)
    for name, text in logs:
        (prefix.installer_temp / name).write_text(text, encoding="utf-8")


def crash_dumps(prefix):
    return sorted(p for p in prefix.drive_c.rglob("*.dmp"))


def download_folders(prefix):
    """The first folders the payload may be written to: the temporary
    folder, and the downloads when the former lacks room."""
    return [prefix.temp, prefix.drive_c / "users" / prefix.user_name / "Downloads"]


def test_full_disk_while_unpacking_ends_with_an_error_and_leaves_nothing(prefix, packaged):
    folder = prefix.drive_c / "Small disk" / "Tarna"
    logs = []
    with contextlib.ExitStack() as disks:
        # Runs last, once the disk is gone.
        disks.callback(keep_logs, prefix, logs)
        disks.enter_context(small_disk(prefix, folder.parent, DISK_SIZE))
        try:
            result = run_installer(prefix, packaged / "TarnaSetup.exe", "--launchtarna=0",
                                   f"--installfolder={prefix.windows_path(folder)}")
        finally:
            logs.extend(prefix.installer_logs())
        assert result.returncode in FAILURE_EXIT_CODES, str(result)
        assert not folder.exists(), sorted(p.name for p in folder.rglob("*"))
    # The unpacker says why a write failed, in the system's words.
    failed_writes = [line for _, text in logs for line in text.splitlines()
                     if "Error returned by WriteFile" in line]
    assert failed_writes, "no failed write logged"
    assert all("Error returned by WriteFile: " in line and "(0x70)" in line and
               "while retrieving error" not in line for line in failed_writes), failed_writes
    assert_no_package_left(prefix)
    assert not crash_dumps(prefix)
    assert "Unhandled" not in result.stderr, result.stderr


def test_full_download_folders_are_passed_over_and_left_clean(prefix, packaged):
    """The run goes on from a folder with room and leaves no copy cut short
    in the full ones."""
    logs = []
    temp, downloads = download_folders(prefix)
    with contextlib.ExitStack() as disks:
        disks.callback(keep_logs, prefix, logs)
        disks.enter_context(small_disk(prefix, downloads, DISK_SIZE))
        # The host's copy of its library still fits there, and the logs.
        disks.enter_context(
            small_disk(prefix, temp, paths.SETUPCORE_DLL.stat().st_size + DISK_SIZE))
        try:
            result = run_installer(prefix, packaged / "TarnaSetup.exe", "--launchtarna=0")
        finally:
            logs.extend(prefix.installer_logs())
        assert result.returncode == 0, str(result)
        left = [p.relative_to(place) for place in (temp, downloads) for p in place.rglob("*")
                if p.is_file() and p.suffix not in (".log", ".dll")]
        assert not left, left


@pytest.mark.parametrize("way", ["window", "silent"])
def test_an_installation_on_a_drive_that_filled_up_can_be_uninstalled(prefix, packaged,
                                                                        request, way):
    """Uninstalling frees space and needs none: the uninstaller keeps its own
    page and removes the installation from a drive with 10 MB left."""
    drive = prefix.path / "drive_d"
    # The first program of a prefix that shows nothing would keep the window
    # off the display.
    display = request.getfixturevalue("display") if way == "window" else None
    logs = []
    with contextlib.ExitStack() as disks:
        disks.callback(keep_logs, prefix, logs)
        disks.enter_context(small_disk(prefix, drive, 2 * REQUIRED_BYTES))
        (prefix.path / "dosdevices" / "d:").symlink_to(drive)
        folder = drive / "Tarna"
        result = run_installer(prefix, packaged / "TarnaSetup.exe", "--launchtarna=0",
                               "--installfolder=D:\\Tarna", env=display and display.env)
        assert result.returncode == 0, str(result)
        wait_for_backends(prefix)
        shrink_to_what_it_holds(drive, 10 * 1024 * 1024)
        subfolder = json.loads((folder / "installation_status.json").read_text())["_subfolder"]
        uninstaller = f"D:\\Tarna\\{subfolder}\\setup.exe"
        try:
            if way == "silent":
                result = prefix.run(uninstaller, "--uninstall", "--silent")
                assert result.returncode == 0, str(result)
            else:
                window = request.getfixturevalue("open_installer")("--uninstall",
                                                                   installer=uninstaller)
                window.wait_until(lambda: any("Install folder set" in text
                                              for _, text in prefix.installer_logs()),
                                  "the folder's details")
                assert window.page() == "uninstall"
                uninstall = window.control(UNINSTALL)
                assert uninstall.visible and uninstall.enabled and uninstall.text == "&Uninstall"
                display.type_keys(display.wait_for_window("Tarna Installer"), "Return")
                assert window.finish() == 0
            wait_for_backends(prefix)
        finally:
            logs.extend(prefix.installer_logs())
        assert not (folder / "installation_status.json").exists()
        assert not any("Insufficient space" in text or "Not enough disk space" in text
                       for _, text in logs)
