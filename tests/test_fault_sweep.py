"""Nothing is lost when a run goes wrong: an installation, an upgrade and an
uninstallation each meet a fault at one of their steps, or are cancelled
there through the front end's interruption event, and afterwards the files
and the registry are as they were before the run. A failed upgrade leaves
the old version able to start.

The faults come from outside, as on a user's machine: a program holds a file
that a step has to move aside, so the sweep reaches the steps that move or
replace files; a step that no outside fault can stop at a chosen moment is
not in the table (test_step_faults.py reaches every step from inside). What a
run places outside its transaction is listed here for both sweeps."""

import dataclasses
import shlex

import pytest

from harness import mingw, proc, snapshot
from test_silent_install import (DEFAULT_FOLDER, changed_keys, registry_export, run_installer,
                                 wait_for_backends)
from test_uninstall import registered_uninstall_command, run_uninstall_command
from test_upgrade import Browser, packages, status

__all__ = ["packages"]

# What a run changes on purpose outside its transaction, by path (below the
# prefix's drive C, {user} standing for the user's folder name and {folder}
# for the installation folder) or registry key, each with its reason.
OUTSIDE_THE_TRANSACTION = {
    # Every installer process logs to its own file, so that a failure can be
    # told afterwards.
    "users/{user}/Temp/Tarna Installer/": "the run's log files",
    # The front end unpacks the package beside its logs and removes it when
    # the run ends; removal is best effort, outside any step.
    "users/{user}/Temp/": "the temporary folders of the installer processes",
    # The statistics go through WinINet, which makes its cookie store when
    # first used.
    "users/{user}/AppData/Local/Microsoft/Windows/INetCookies/": "WinINet's own store",
    # The run's choices for the browser and later runs are written directly,
    # as the last run's record, whether the run ends well or not.
    "{folder}/installer_prefs.json": "the preferences of the last run",
    # Written directly for the browser to read, like the preferences.
    "{folder}/server_tracking_data": "the tracking data of the last run",
}


def outside_the_transaction_in_folder():
    """The entries of OUTSIDE_THE_TRANSACTION in the installation folder,
    relative to it."""
    return {name.removeprefix("{folder}/") for name in OUTSIDE_THE_TRANSACTION
            if name.startswith("{folder}/")}

# Where an installation puts things: the folders, the shortcuts and the
# scheduled task.
WATCHED_FOLDERS = ("Program Files (x86)", "ProgramData", "users", "windows/tasks",
                   "windows/system32/tasks")

HOLD_TIMEOUT = 30
RUN_TIMEOUT = 120

# Opens argv[1] for reading, sharing only reading, so that nobody can move
# or delete it; says so by creating argv[2] and lets go when argv[3] exists.
_FILE_HOLDER = r"""
#include <windows.h>
int wmain(int argc, wchar_t** argv) {
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
  for (int i = 0; i < 1200 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(100);
  CloseHandle(file);
  return 0;
}
"""

# Signals the named event, as a front end does to interrupt its backends.
_EVENT_SIGNALER = r"""
#include <windows.h>
int wmain(int argc, wchar_t** argv) {
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
  return event && SetEvent(event) ? 0 : 1;
}
"""


@dataclasses.dataclass(frozen=True)
class Fault:
    operation: str
    # The step that meets the fault.
    step: str
    # The held file, relative to the installation folder.
    held: str
    # Cancelled while the step waits to try again, rather than left to fail.
    cancel: bool = False


FAULTS = [
    Fault("install", "copy_file:starter.exe", "starter.exe"),
    Fault("install", "copy_file:starter.exe", "starter.exe", cancel=True),
    Fault("upgrade", "copy_file:starter.exe", "starter.exe"),
    Fault("upgrade", "copy_file:starter.exe", "starter.exe", cancel=True),
    # Near the end: the registry, the shortcuts and the preferences are undone.
    Fault("upgrade", "write_installation_status", "installation_status.json"),
    Fault("uninstall", "uninstall_finalize", "installation_status.json"),
]


class Helpers:
    def __init__(self, prefix, folder):
        self.prefix = prefix
        self.holder = mingw.build(_FILE_HOLDER, folder / "hold.exe", flags=["-municode"])
        self.signaler = mingw.build(_EVENT_SIGNALER, folder / "signal.exe", flags=["-municode"])
        self.marks = folder

    def hold(self, path):
        """Holds |path| until the returned function is called."""
        held, release = self.marks / "held", self.marks / "release"
        held.unlink(missing_ok=True)
        release.unlink(missing_ok=True)
        process = proc.popen(self.prefix.command(
            ["wine", str(self.holder), self.prefix.windows_path(path),
             self.prefix.windows_path(held), self.prefix.windows_path(release)]),
            env=self.prefix.env)
        proc.wait_for(lambda: held.exists() or process.poll() is not None, timeout=HOLD_TIMEOUT,
                      what=f"{path} held")
        assert held.exists(), f"cannot hold {path}"

        def let_go():
            release.write_text("")
            process.wait(HOLD_TIMEOUT)
            proc.forget(process)
        return let_go

    def interrupt(self, folder):
        name = ("Global\\TarnaInstaller/InstallationInterrupted/" +
                self.prefix.windows_path(folder).replace("\\", "/"))
        result = self.prefix.run(self.signaler, name)
        assert result.returncode == 0, f"no interruption event {name}: {result}"


def logged(prefix, line):
    return any(line in text for _, text in prefix.installer_logs())


def retried(prefix, step):
    return logged(prefix, f"Step {step} will be retried")


def watched(prefix):
    return [prefix.drive_c / name for name in WATCHED_FOLDERS]


def differences(prefix, before, after, folder=DEFAULT_FOLDER):
    ignored = tuple(str(prefix.drive_c / name.format(user=prefix.user_name, folder=folder))
                    for name in OUTSIDE_THE_TRANSACTION)
    # A folder that a run made stays when it holds what is written outside
    # the transaction (the preferences of a first installation, say).
    holders = {str(folder) for path in after.files.keys() - before.files.keys()
               if str(path).startswith(ignored) for folder in path.parents}
    return [line for line in before.differences(after, ignore=ignored)
            if not (line.startswith("new: ") and line[len("new: "):] in holders)]


def run_with_fault(prefix, helpers, fault, folder, start, tmp_path):
    """Runs |start| with |fault| in place; returns its result and the
    snapshots taken before and after."""
    let_go = helpers.hold(folder / fault.held)
    try:
        before = snapshot.take(prefix, watched(prefix), tmp_path / "before")
        if fault.cancel:
            process = start(background=True)
            proc.wait_for(lambda: retried(prefix, fault.step), timeout=RUN_TIMEOUT,
                          what=f"{fault.step} retried")
            helpers.interrupt(folder)
            returncode = prefix.finish(process, timeout=RUN_TIMEOUT)
            wait_for_backends(prefix)
        else:
            returncode = start().returncode
        ending = "Installation was interrupted" if fault.cancel else f"Step {fault.step} failed"
        assert logged(prefix, ending), ending
    finally:
        let_go()
    after = snapshot.take(prefix, watched(prefix), tmp_path / "after")
    return returncode, before, after


def installer_start(prefix, installer, *args):
    copy = prefix.drive_c / installer.name
    copy.write_bytes(installer.read_bytes())

    def start(background=False):
        if background:
            return prefix.start(copy, "--silent", "--v=1", *args)
        return run_installer(prefix, copy, "--v=1", *args)
    return start


@pytest.mark.parametrize("fault", FAULTS, ids=lambda f: f"{f.operation}-{f.step}-"
                         f"{'cancelled' if f.cancel else 'failed'}")
def test_a_fault_at_a_step_leaves_the_machine_as_it_was(prefix, packages, tmp_path, fault):
    helpers = Helpers(prefix, tmp_path)
    folder = prefix.drive_c / DEFAULT_FOLDER
    (installer_a, _), (installer_b, _), *_ = packages
    if fault.operation == "install":
        # What the user had in the folder is not the installation's to remove.
        folder.mkdir(parents=True)
        (folder / fault.held).write_text("the user's own\n")
        start = installer_start(prefix, installer_a, "--launchtarna=0")
    else:
        clean = registry_export(prefix, tmp_path, "clean")
        result = run_installer(prefix, installer_a, "--launchtarna=0")
        assert result.returncode == 0, str(result)
        if fault.operation == "upgrade":
            start = installer_start(prefix, installer_b, "--launchtarna=0")
        else:
            command = registered_uninstall_command(prefix, changed_keys(
                clean, registry_export(prefix, tmp_path, "installed")))
            start = uninstall_start(prefix, command)
    old_status = status(folder) if fault.operation != "install" else None

    returncode, before, after = run_with_fault(prefix, helpers, fault, folder, start, tmp_path)
    assert returncode != 0
    assert not differences(prefix, before, after), "\n".join(differences(prefix, before, after))
    if fault.operation == "upgrade":
        assert status(folder) == old_status
        Browser(prefix, folder / old_status["_subfolder"] / "tarna.exe", tmp_path).quit()


def uninstall_start(prefix, command):
    program, *args = shlex.split(command.replace("\\", "/"))
    program = program.replace("/", "\\")

    def start(background=False):
        if background:
            return prefix.start(program, *args, "--silent", "--v=1")
        return run_uninstall_command(prefix, command)
    return start

