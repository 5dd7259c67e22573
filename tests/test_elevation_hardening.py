"""What keeps one installation's processes safe from each other, from other
installers and from other accounts, seen while a real installation works:
the objects that its elevated processes (which may run as the administrator
who consented) open grant exactly what they ask for to the user, SYSTEM and
Administrators and nothing to anyone else; and a second installer on the
same folder is refused while any process of the first still works there,
also once the first one's front end has gone."""

import os
import pathlib
import re
import signal

import pytest

import harness
from harness import packaging, proc
from harness.installation import DEFAULT_FOLDER, installer_processes, logged, wait_for_backends
from harness.results import ExitCode

# The package's setup.exe of this run works until it is released.
SLOW_PACKAGE_SETUP = {"UNITTEST_CHILD_MAIN": "PackageSetupWorksUntilReleased"}
DESCRIBE_OBJECTS = {"UNITTEST_CHILD_MAIN": "DescribeInstallationObjects"}
SYNCHRONIZE = 0x00100000
EVENT_MODIFY_STATE = 0x0002
PROCESS_ALL_ACCESS = 0x001FFFFF
MUTEX_ALL_ACCESS = 0x001F0001
# What each opener asks for; the user of the installation also signals the
# events, as its front end does, makes or opens the mutex whole, as every
# front end of the folder does, and may open the front end's own process for
# anything, as its own. An elevated backend waits for the mutex. (A writer's handle of the
# mailslot tells nothing of its security under Wine: a unit test reads it
# from the mailslot's own handle.)
EXPECTED_ACCESS = {
    "interruption": (SYNCHRONIZE | EVENT_MODIFY_STATE, SYNCHRONIZE),
    "package-ready": (SYNCHRONIZE | EVENT_MODIFY_STATE, SYNCHRONIZE),
    "installer-mutex": (MUTEX_ALL_ACCESS, SYNCHRONIZE),
    "front-end": (PROCESS_ALL_ACCESS, SYNCHRONIZE),
}
ACCESS_LINE = re.compile(r"^([\w-]+): user=0x(\w+) system=0x(\w+) administrators=0x(\w+) "
                         r"others=0x(\w+)( user-may-open)?", re.M)
START_TIMEOUT = 120
KILL_TIMEOUT = 30


@pytest.fixture(scope="module")
def slow_installer(tmp_path_factory):
    folder = tmp_path_factory.mktemp("slow_package")
    return packaging.make_versioned_package(folder, "slow", 0, setup=harness.UNITTESTS_EXE)[0]


def command_line(pid):
    try:
        return (pathlib.Path("/proc") / str(pid) / "cmdline").read_bytes().lower()
    except OSError:
        return b""


def front_ends(prefix):
    return [pid for pid in installer_processes(prefix)
            if b"--backend" not in command_line(pid) and b"crash-reporter" not in command_line(pid)]


def front_end_windows_pid(prefix):
    for _, text in prefix.installer_logs():
        found = re.search(r"Command line: .* --backend .*--initial-pid=(\d+)", text)
        if found:
            return found.group(1)
    raise AssertionError("no backend logged the front end's id")


def assert_objects_grant_what_their_openers_ask(prefix, folder):
    described = prefix.run(harness.UNITTESTS_EXE, env={
        **DESCRIBE_OBJECTS,
        "TARNA_TEST_INSTALL_FOLDER": prefix.windows_path(folder),
        "TARNA_TEST_FRONT_END_PID": front_end_windows_pid(prefix)})
    assert described.returncode == 0, described
    found = {m.group(1): m for m in ACCESS_LINE.finditer(described.stdout)}
    # The package-ready event exists only while the front end still fetches.
    expected = {name: access for name, access in EXPECTED_ACCESS.items()
                if name != "package-ready" or name in found}
    assert set(found) >= expected.keys(), described.stdout
    for name, (user, others) in expected.items():
        line = found[name]
        assert [int(line.group(i), 16) for i in range(2, 6)] == [user, others, others, 0], \
            line.group(0)
        assert line.group(6), line.group(0)


def test_second_installer_is_refused_while_the_first_ones_backend_works(prefix, slow_installer):
    copy = prefix.drive_c / slow_installer.name
    copy.write_bytes(slow_installer.read_bytes())
    prefix.start(copy, "--silent", "--launchtarna=0", env=SLOW_PACKAGE_SETUP)
    proc.wait_for(lambda: logged(prefix, "Running installer from the package with command line"),
                  timeout=START_TIMEOUT, what="the package's setup.exe started")
    folder = prefix.drive_c / DEFAULT_FOLDER
    assert_objects_grant_what_their_openers_ask(prefix, folder)

    # The front end ends (killed here) while its backend still works.
    killed = front_ends(prefix)
    assert len(killed) == 1, killed
    os.kill(killed[0], signal.SIGKILL)
    proc.wait_for(lambda: not front_ends(prefix), timeout=KILL_TIMEOUT, what="front end gone")

    # The backend still works from the unpack folder, which its front end
    # no longer holds: the second installer's clean-up of the folders of
    # killed installers leaves it alone.
    unpack_folders = [f for f in prefix.installer_temp.glob("tarna_package_*") if f.is_dir()]
    assert unpack_folders
    abandoned = prefix.installer_temp / "tarna_package_202001010000000"
    abandoned.mkdir()

    second = prefix.run(copy, "--silent", "--launchtarna=0")
    assert second.returncode == ExitCode.ANOTHER_INSTALLER_RUNNING, second
    assert not abandoned.exists()
    assert all(folder.is_dir() for folder in unpack_folders), unpack_folders

    for setup in folder.glob("*/setup.exe"):
        (setup.parent / "release").write_text("")
    wait_for_backends(prefix)


def test_a_run_while_an_earlier_backend_still_holds_the_interruption_event(
        prefix, slow_installer, packaged):
    """An earlier run's backend that has not yet ended still holds the run's
    interruption event, which that run left signalled; the next run uses
    the event, cleared, and installs."""
    copy = prefix.drive_c / slow_installer.name
    copy.write_bytes(slow_installer.read_bytes())
    first = prefix.start(copy, "--silent", "--launchtarna=0", env=SLOW_PACKAGE_SETUP)
    proc.wait_for(lambda: logged(prefix, "Running installer from the package with command line"),
                  timeout=START_TIMEOUT, what="the package's setup.exe started")
    folder = prefix.drive_c / DEFAULT_FOLDER
    release = prefix.drive_c / "release holder"
    signal_file = prefix.drive_c / "signal"
    holder = prefix.start(harness.UNITTESTS_EXE, env={
        "UNITTEST_CHILD_MAIN": "HoldInterruptionEvent",
        "TARNA_TEST_INSTALL_FOLDER": prefix.windows_path(folder),
        "TARNA_TEST_RELEASE_FILE": prefix.windows_path(release),
        "TARNA_TEST_SIGNAL_FILE": prefix.windows_path(signal_file)})
    try:
        proc.wait_for(lambda: holder.poll() is not None
                      or b"holding" in (prefix.path / "started.log").read_bytes(),
                      timeout=START_TIMEOUT, what="the event held")
        assert holder.poll() is None, "the holder could not open the interruption event"
        for setup in folder.glob("*/setup.exe"):
            (setup.parent / "release").write_text("")
        # That run ends (it fails by design, and rolls back).
        prefix.finish(first)
        wait_for_backends(prefix)
        signal_file.write_text("")
        proc.wait_for(lambda: not signal_file.exists(), timeout=START_TIMEOUT,
                      what="the event signalled")

        second = prefix.run(packaged / "TarnaSetup.exe", "--silent", "--launchtarna=0")
        assert second.returncode == 0, second
        assert not logged(prefix, "Could not create installation interruption event")
        assert not logged(prefix, "Installation was interrupted")
    finally:
        release.write_text("")
    assert prefix.finish(holder) == 0
