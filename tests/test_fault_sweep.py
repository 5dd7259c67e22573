"""Nothing is lost when a run goes wrong: an installation, an upgrade and an
uninstallation each meet a fault at one of their steps, or are cancelled
there through the front end's interruption event, and afterwards the files
and the registry are as they were before the run. A failed upgrade leaves
the old version able to start.

The faults come from outside, as on a user's machine: a program holds a file
that a step has to move aside, so the sweep reaches the steps that move or
replace files; a step that no outside fault can stop at a chosen moment is
not in the table (test_step_faults.py reaches every step from inside). What a
run places outside its transaction is listed once, in the harness, for both
sweeps."""

import dataclasses
import shlex

import pytest

from harness import proc, snapshot
from harness.installation import (DEFAULT_FOLDER, Browser, changed_keys, logged,
                                  registered_uninstall_command, registry_export, run_installer,
                                  run_uninstall_command, status, wait_for_backends)
from harness.transaction import Helpers, differences, watched

RUN_TIMEOUT = 120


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


def retried(prefix, step):
    return logged(prefix, f"Step {step} will be retried")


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

