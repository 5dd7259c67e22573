"""An installation or upgrade whose processes are all killed from outside, at
several moments of the run, is finished by running the installer again:
the second run ends with 0 and leaves a complete installation."""

import filecmp
import os
import pathlib
import signal

import pytest

from harness import proc
from test_silent_install import DEFAULT_FOLDER, run_installer
from test_uninstall import product_uninstall_entries
from test_upgrade import assert_version_folder, packages, status

__all__ = ["packages"]

RUN_TIMEOUT = 120
KILL_TIMEOUT = 30

# Moments of a run, each told by what it has done so far: a log line of the
# process that runs the steps, or a file it has made.
MOMENTS = {
    # The lists leave a version folder once its steps have run.
    "unpacking": lambda prefix, folder: any(folder.glob("*/files_list")),
    "registry": lambda prefix, folder: logged(prefix, "Setting up the registry"),
    "shortcuts": lambda prefix, folder: logged(prefix, "Installing shortcuts") or
    logged(prefix, "Updating shortcuts"),
    "status": lambda prefix, folder: logged(prefix, "Writing the installation status"),
}
UPGRADE_MOMENTS = {
    "removing-old-files": lambda prefix, folder: logged(prefix, "Removing installed files."),
    **MOMENTS,
}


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


def kill_installer(prefix):
    for pid in installer_processes(prefix):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    proc.wait_for(lambda: not installer_processes(prefix), timeout=KILL_TIMEOUT,
                  what="installer processes gone")


def run_and_kill(prefix, installer, folder, moment):
    copy = prefix.drive_c / installer.name
    copy.write_bytes(installer.read_bytes())
    process = prefix.start(copy, "--silent", "--launchtarna=0", "--v=1")
    try:
        proc.wait_for(lambda: moment(prefix, folder) or process.poll() is not None,
                      timeout=RUN_TIMEOUT, interval=0.01, what="the moment to kill at")
        assert process.poll() is None, "the run ended before the moment came"
        kill_installer(prefix)
    finally:
        prefix.finish(process, timeout=KILL_TIMEOUT)
    # The next run's logs are told from these by their names.
    for log in prefix.installer_temp.glob("*.log"):
        log.rename(log.with_suffix(".killed"))


def assert_complete(folder, unpacked):
    installed = status(folder)
    assert_version_folder(folder / installed["_subfolder"], unpacked)
    assert filecmp.cmp(unpacked / "starter.exe", folder / "starter.exe", shallow=False)
    return installed


@pytest.mark.parametrize("moment", MOMENTS)
def test_killed_installation_is_finished_by_running_it_again(prefix, packages, moment):
    (installer, unpacked), *_ = packages
    folder = prefix.drive_c / DEFAULT_FOLDER
    run_and_kill(prefix, installer, folder, MOMENTS[moment])
    result = run_installer(prefix, installer, "--launchtarna=0")
    assert result.returncode == 0, str(result)
    assert_complete(folder, unpacked)
    assert len(product_uninstall_entries(prefix)) == 1, product_uninstall_entries(prefix)


@pytest.mark.parametrize("moment", UPGRADE_MOMENTS)
def test_killed_upgrade_is_finished_by_running_it_again(prefix, packages, moment):
    (installer_a, _), (installer_b, unpacked_b), *_ = packages
    folder = prefix.drive_c / DEFAULT_FOLDER
    result = run_installer(prefix, installer_a, "--launchtarna=0")
    assert result.returncode == 0, str(result)
    old = status(folder)
    run_and_kill(prefix, installer_b, folder, UPGRADE_MOMENTS[moment])
    result = run_installer(prefix, installer_b, "--launchtarna=0")
    assert result.returncode == 0, str(result)
    new = assert_complete(folder, unpacked_b)
    # Still the same installation: the status was never missing, and the
    # machine lists it once.
    assert new["app_id"] == old["app_id"]
    assert len(product_uninstall_entries(prefix)) == 1, product_uninstall_entries(prefix)
