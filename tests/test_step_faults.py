"""Every step of the real step lists meets a fault in turn: an installation,
an upgrade over an older version and an uninstallation each fail, or are
cancelled, at each step of the list they run, and afterwards the files and
the registry equal the snapshot from before, apart from what is placed
outside the transaction (harness.transaction.OUTSIDE_THE_TRANSACTION). After a
failed upgrade the old version still starts.

A product build has no way to make a step fail, so the package's own
setup.exe is the unit-test program, whose child main InstallerWithStepFault
runs the product's installer with the product's lists and ends the run at
the step it is told. The run takes the way of the offline installer: its
front end and the backend that unpacks the package are the product host,
and the steps run in the unpacked package's setup.exe, from the version
folder. The uninstallation starts from the command the installation
registered, so its front end and backend are the installed setup.exe."""

import re

import pytest

import harness
from harness import mingw, proc, snapshot
from harness.installation import (DEFAULT_FOLDER, Browser, changed_keys, profile_folders,
                                  registered_uninstall_command, registry_export, run_installer,
                                  run_uninstall_command, status)
from harness.packaging import make_versioned_package
from harness.stand_ins import COMPONENT_INSTALLER
from harness.transaction import differences, watched

CHILD_MAIN = {"UNITTEST_CHILD_MAIN": "InstallerWithStepFault"}
FAULT_VARIABLE = "TARNA_STEP_FAULT"
STEP_LIST = re.compile(r"Step list of (\d+) steps, the fault at step (\d+)")
# The statistics collector and the preference server of a development build
# do not resolve, and a front end that asks them waits for its retries on
# every run; the steps are the same without them.
QUIET_SWITCHES = ("--enable-installer-stats=0",
                  "--with-feature:installer-pref-default-overrides-support=off")
# Each sweep is run in parts, each in a prefix of its own, to run in
# parallel: part k takes the steps k, k + PARTS, and so on.
PARTS = 2
RUN_TIMEOUT = 60


@pytest.fixture(scope="module")
def fault_packages(tmp_path_factory):
    """The installers: an older one of the product alone, and two whose
    steps run in the unit-test program, of the build's version and of the
    next one."""
    folder = tmp_path_factory.mktemp("fault_packages")
    return {
        "older": make_versioned_package(folder, "older", 0)[0],
        "same": make_versioned_package(folder, "same", 0, setup=harness.UNITTESTS_EXE)[0],
        "later": make_versioned_package(folder, "later", 1, setup=harness.UNITTESTS_EXE)[0],
    }


def start_installer(prefix, installer, *args):
    return lambda env: run_installer(prefix, installer, "--launchtarna=0", *QUIET_SWITCHES, *args,
                                     env={**CHILD_MAIN, **env})


def start_uninstaller(prefix, command):
    """Asks for the profile to go too, which only a run that ends well may
    take: the user's data is the one thing no rollback could bring back."""
    profile = profile_folders(prefix)[0]
    (profile / "Default").mkdir(parents=True)
    (profile / "Default" / "Bookmarks").write_text("the user's own\n")
    (profile / "Local State").write_text("{}")
    return lambda env: run_uninstall_command(prefix, command, "--deleteuserprofile=1",
                                             *QUIET_SWITCHES, env={**CHILD_MAIN, **env})


# Creates the file named by its first argument: Internet Explorer's reinstall
# command, as the uninstallation runs it to hand the default-browser role
# back.
_REINSTALL_COMMAND = r"""
#include <windows.h>
int wmain(int argc, wchar_t** argv) {
  CloseHandle(CreateFileW(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
  return 0;
}
"""
IE_INSTALL_INFO = "SOFTWARE\\Clients\\StartMenuInternet\\IEXPLORE.EXE\\InstallInfo"
HTTP_COMMAND = "HKEY_CURRENT_USER\\Software\\Classes\\http\\shell\\open\\command"
# What the uninstaller of the component "widget" notes (test_integration).
COMPONENT_MARK = "widget_uninstalled.txt"
COMPONENTS_SWITCH = "--components=widget:widget_download"


def install_component(prefix):
    mingw.build(COMPONENT_INSTALLER, prefix.installer_temp / "widget_download" / "widget_setup.exe",
                flags=["-municode"])


def work_outside_the_installation(prefix, tmp_path):
    """Makes the installation the handler of web addresses and gives
    Internet Explorer a reinstall command, so that an uninstallation starts
    two programs that no rollback could stop: the reinstall command and the
    component's uninstaller. Returns the files they leave."""
    reinstall = mingw.build(_REINSTALL_COMMAND, tmp_path / "reinstall.exe", flags=["-municode"])
    program = prefix.drive_c / "ie_reinstall.exe"
    program.write_bytes(reinstall.read_bytes())
    reinstalled = prefix.drive_c / "ie_reinstalled.txt"
    starter = prefix.windows_path(prefix.drive_c / DEFAULT_FOLDER / "starter.exe")
    for view in ("/reg:32", "/reg:64"):
        result = prefix.run("reg", "add", f"HKEY_LOCAL_MACHINE\\{IE_INSTALL_INFO}", "/v",
                            "ReinstallCommand", "/d",
                            f'"{prefix.windows_path(program)}" {prefix.windows_path(reinstalled)}',
                            "/f", view)
        assert result.returncode == 0, str(result)
    result = prefix.run("reg", "add", HTTP_COMMAND, "/ve", "/d", f'"{starter}" -- "%1"', "/f")
    assert result.returncode == 0, str(result)
    return [reinstalled, prefix.drive_c / COMPONENT_MARK]


def clear_logs(prefix):
    for log in prefix.installer_temp.glob("tarna_installer_*.log"):
        log.unlink()


def logged(prefix, pattern):
    return [m for _, text in prefix.installer_logs() for m in re.finditer(pattern, text)]


class Sweep:
    """One operation in one prefix: |start(env)| runs it once."""

    def __init__(self, prefix, tmp_path, start, old_browser=None, not_before_commit=()):
        self.prefix, self.tmp_path, self.start = prefix, tmp_path, start
        self.old_browser = old_browser
        # Left by programs that a run may start only once it has ended well.
        self.not_before_commit = not_before_commit
        self.folder = prefix.drive_c / DEFAULT_FOLDER
        installation = (self.folder / "installation_status.json").exists()
        self.old_status = status(self.folder) if installation else None
        self.before = snapshot.take(prefix, watched(prefix), tmp_path / "before")

    def fault_at(self, mode, index):
        """Runs the operation with |mode| at step |index|; returns the length
        of the list."""
        clear_logs(self.prefix)
        result = self.start({FAULT_VARIABLE: f"{mode} {index}"})
        case = f"{mode} at step {index}"
        lists = [(int(total), int(at)) for total, at in
                 (m.groups() for m in logged(self.prefix, STEP_LIST))]
        assert lists and all(at == index for _, at in lists), f"{case}: no list built: {result}"
        total = lists[0][0]
        step = [m.group(1) for m in logged(self.prefix, r"Step (\S+) ran with status")]
        assert step, f"{case}: the step never ran: {result}"
        case += f" ({step[0]})"
        assert result.returncode != 0, f"{case}: the run succeeded"
        ending = "Installation was interrupted" if mode == "cancel" else f"Step {step[0]} failed"
        assert logged(self.prefix, re.escape(ending)), f"{case}: no '{ending}'"
        after = snapshot.take(self.prefix, watched(self.prefix), self.tmp_path / "after")
        left = differences(self.prefix, self.before, after)
        left += [f"started: {mark}" for mark in self.not_before_commit if mark.exists()]
        assert not left, f"{case} left:\n" + "\n".join(left)
        if self.old_status:
            assert status(self.folder) == self.old_status, case
        if self.old_browser:
            Browser(self.prefix, self.old_browser, self.tmp_path).quit()
        return total

    def run(self, mode, part):
        total = self.fault_at(mode, part)
        for index in range(part + PARTS, total, PARTS):
            assert self.fault_at(mode, index) == total
        if self.not_before_commit:
            # A run that ends well does start them: the sweep saw each chance.
            result = self.start({})
            assert result.returncode == 0, str(result)
            for mark in self.not_before_commit:
                proc.wait_for(mark.exists, timeout=RUN_TIMEOUT, what=f"{mark.name} after commit")


def installed(prefix, installer, tmp_path, *args):
    """Installs with |installer|; returns the uninstall command it registers."""
    clean = registry_export(prefix, tmp_path, "clean")
    result = start_installer(prefix, installer, *args)({})
    assert result.returncode == 0, str(result)
    return registered_uninstall_command(prefix, changed_keys(
        clean, registry_export(prefix, tmp_path, "installed")))


@pytest.mark.parametrize("part", range(PARTS))
@pytest.mark.parametrize("mode", ["fail", "cancel"])
@pytest.mark.parametrize("operation", ["install", "upgrade", "uninstall"])
def test_a_fault_at_every_step_leaves_the_machine_as_it_was(prefix, fault_packages, tmp_path,
                                                             operation, mode, part):
    old_browser = None
    not_before_commit = ()
    if operation == "install":
        start = start_installer(prefix, fault_packages["same"])
    elif operation == "upgrade":
        installed(prefix, fault_packages["older"], tmp_path)
        folder = prefix.drive_c / DEFAULT_FOLDER
        old_browser = folder / status(folder)["_subfolder"] / "tarna.exe"
        start = start_installer(prefix, fault_packages["later"])
    else:
        install_component(prefix)
        command = installed(prefix, fault_packages["same"], tmp_path, COMPONENTS_SWITCH)
        not_before_commit = work_outside_the_installation(prefix, tmp_path)
        start = start_uninstaller(prefix, command)
    Sweep(prefix, tmp_path, start, old_browser, not_before_commit).run(mode, part)
