"""Uninstalling through the command the installation registers: what goes,
what the user put into the folder stays, and a running browser keeps the
installation whole."""

import pathlib
import shlex

import pytest

from harness import proc
from test_silent_install import (DEFAULT_FOLDER, changed_keys, packaged, registry_export,
                                 run_installer, wait_for_backends)
from test_upgrade import Browser

UNINSTALL_KEYS = [root + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
                  for root in ("HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE")]
REMEMBERED_FOLDER = ("HKEY_CURRENT_USER\\Software\\Tarna Software", '"Last Steady Install Path"=')
RESULT_FILE_IN_USE = 109
BATCH_TIMEOUT = 30
# The programs that run while the uninstallation removes their folder.
HELD_FILES = {"setup.exe", "starter.exe"}
USER_FILE = "my notes.txt"

__all__ = ["packaged"]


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


@pytest.fixture
def installed(prefix, packaged, tmp_path):
    before = registry_export(prefix, tmp_path, "before")
    shortcuts_before = shortcuts(prefix)
    # The browser that an installation starts would hold its files.
    result = run_installer(prefix, packaged / "TarnaSetup.exe", "--launchtarna=0")
    assert result.returncode == 0, str(result)
    folder = prefix.drive_c / DEFAULT_FOLDER
    after = registry_export(prefix, tmp_path, "installed")
    command = registered_uninstall_command(prefix, changed_keys(before, after))
    (folder / USER_FILE).write_text("mine\n")
    return before, shortcuts_before, folder, command


def test_registered_uninstall_removes_the_installation_and_keeps_the_users_file(
        prefix, installed, tmp_path):
    before, shortcuts_before, folder, command = installed
    assert shortcuts(prefix) - shortcuts_before, "the installation made no shortcut"

    result = run_uninstall_command(prefix, command)
    assert result.returncode == 0, str(result)

    after = registry_export(prefix, tmp_path, "uninstalled")
    # Emptied keys may stay (most are shared with other programs), and so
    # does the folder remembered for the next installer; no other value does.
    left = {key: after[key] - before.get(key, set()) for key in after}
    left[REMEMBERED_FOLDER[0]] = {value for value in left.get(REMEMBERED_FOLDER[0], set())
                                  if not value.startswith(REMEMBERED_FOLDER[1])}
    left = {key: values for key, values in left.items() if values}
    assert not left, "\n".join(f"{key}: {values}" for key, values in sorted(left.items()))
    assert not any(key.startswith(tuple(UNINSTALL_KEYS)) for key in changed_keys(before, after))
    assert shortcuts(prefix) == shortcuts_before
    # What the running uninstaller and its starter hold is left to the
    # cleanup batch, which waits for them to end. Its wait is proven with a
    # process list of its own in the unit tests: Wine's lists nothing, so
    # here the batch may look before they are gone and leave their files.
    def contents():
        return {p.relative_to(folder).as_posix() for p in folder.rglob("*")}

    def held_by_the_uninstaller(name):
        return (folder / name).is_dir() or pathlib.PurePosixPath(name).name in HELD_FILES
    try:
        proc.wait_for(lambda: contents() == {USER_FILE}, timeout=BATCH_TIMEOUT)
    except AssertionError:
        pass
    assert USER_FILE in contents()
    assert all(held_by_the_uninstaller(name) for name in contents() - {USER_FILE}), contents()


def test_uninstall_while_the_browser_runs_ends_with_109_and_removes_nothing(
        prefix, installed, tmp_path):
    _, _, folder, command = installed
    registry = registry_export(prefix, tmp_path, "installed")
    links = shortcuts(prefix)
    files = sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*"))
    version = next(p for p in folder.iterdir() if p.is_dir() and (p / "tarna.exe").exists())
    browser = Browser(prefix, version / "tarna.exe", tmp_path)
    try:
        result = run_uninstall_command(prefix, command)
    finally:
        browser.quit()
    assert result.returncode == RESULT_FILE_IN_USE, str(result)
    assert not changed_keys(registry, registry_export(prefix, tmp_path, "refused"))
    assert shortcuts(prefix) == links
    assert sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*")) == files
