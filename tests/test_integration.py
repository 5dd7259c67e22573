"""An installation's place in Windows, end to end, as Windows 7 and as
Windows 10 report themselves, for the current user and for all users: the
uninstall entry and shortcuts where the scope puts them, the browser's
associations where the system lets an unattended run write them, and an
uninstallation through the registered command that takes all of it back
while what the user chose and kept stays."""

import pytest

from test_silent_install import changed_keys, packaged, registry_export, run_installer
from test_uninstall import (REMEMBERED_FOLDER, USER_FILE, registered_uninstall_command,
                            run_uninstall_command, shortcuts)

__all__ = ["packaged"]

USER_CLASSES = "HKEY_CURRENT_USER\\Software\\Classes"
MACHINE_CLASSES = "HKEY_LOCAL_MACHINE\\Software\\Classes"
# Associations of the user's that the browser never claims, and one that it
# claims but that the user gives to another program after the installation.
KEPT_TYPE = (".tarnatestdoc", "Notes.Document")
RECLAIMED_TYPE = ".html"
OTHER_BROWSER_CLASS = "OtherBrowserHTML"

# Windows 7 takes the associations from the registry rows; Windows 10 only
# from its default-handler calls, which an unattended run does not make.
CASES = [
    pytest.param("win7", False, True, id="win7-current-user"),
    pytest.param("win7", True, True, id="win7-all-users"),
    pytest.param("win10", False, False, id="win10-current-user"),
    pytest.param("win10", True, False, id="win10-all-users"),
]


def reg_add(prefix, key, data, name=None):
    args = ["reg", "add", key, *(["/v", name] if name else ["/ve"]), "/d", data, "/f"]
    assert prefix.run(*args).returncode == 0, args


def open_command(prefix, root_classes, name):
    return prefix.reg_value(f"{root_classes}\\{name}\\shell\\open\\command", "") or ""


def uninstall_root(all_users):
    return "HKEY_LOCAL_MACHINE" if all_users else "HKEY_CURRENT_USER"


def in_scope(prefix, link, all_users):
    """Whether a shortcut is in a folder of the installation's scope: the
    common folders of all users lie under Public and ProgramData, the user's
    under the user's folder. Quick Launch is the user's in both."""
    relative = link.relative_to(prefix.drive_c).parts
    common = relative[0] == "ProgramData" or relative[:2] == ("users", "Public")
    return common == all_users or "Quick Launch" in relative


@pytest.mark.parametrize("windows, all_users, writes_associations", CASES)
def test_install_registers_and_uninstall_takes_back_only_its_own(
        prefix, packaged, tmp_path, windows, all_users, writes_associations):
    prefix.set_windows_version(windows)
    reg_add(prefix, f"{USER_CLASSES}\\{KEPT_TYPE[0]}", KEPT_TYPE[1])
    folder = prefix.drive_c / "Apps" / f"Tarna {windows}"
    before = registry_export(prefix, tmp_path, "before")
    shortcuts_before = shortcuts(prefix)

    result = run_installer(prefix, packaged / "TarnaSetup.exe", "--launchtarna=0",
                           f"--allusers={int(all_users)}",
                           f"--installfolder={prefix.windows_path(folder)}")
    assert result.returncode == 0, str(result)
    installed = registry_export(prefix, tmp_path, "installed")
    command = registered_uninstall_command(prefix, changed_keys(before, installed))
    assert any(key.startswith(uninstall_root(all_users) + "\\Software\\Microsoft")
               for key in changed_keys(before, installed) if "Uninstall\\" in key)
    starter = prefix.windows_path(folder / "starter.exe").lower()
    assert starter in command.lower(), command
    links = shortcuts(prefix) - shortcuts_before
    # The desktop and the Start menu, and Quick Launch where Windows has it.
    assert len(links) >= 2, sorted(links)
    assert all(in_scope(prefix, link, all_users) for link in links), sorted(links)

    classes = MACHINE_CLASSES if all_users else USER_CLASSES
    if writes_associations:
        # For all users the user's own rows follow the system's association
        # call, which Wine does not offer; the machine's rows are written.
        assert starter in open_command(prefix, classes, "http").lower()
    else:
        assert starter not in open_command(prefix, USER_CLASSES, "http").lower()
    # After the installation, the user gives one of the browser's types to
    # another program, and keeps a file of their own in its folder.
    reg_add(prefix, f"{USER_CLASSES}\\{RECLAIMED_TYPE}", OTHER_BROWSER_CLASS)
    (folder / USER_FILE).write_text("mine\n")
    chosen = registry_export(prefix, tmp_path, "chosen")

    result = run_uninstall_command(prefix, command)
    assert result.returncode == 0, str(result)

    after = registry_export(prefix, tmp_path, "uninstalled")
    assert prefix.reg_value(f"{USER_CLASSES}\\{KEPT_TYPE[0]}", "") == KEPT_TYPE[1]
    assert prefix.reg_value(f"{USER_CLASSES}\\{RECLAIMED_TYPE}", "") == OTHER_BROWSER_CLASS
    # Nothing of the installation is left but the folder remembered for the
    # next installer; keys emptied of it may stay, as most are shared.
    reclaimed_key = f"{USER_CLASSES}\\{RECLAIMED_TYPE}"
    left = {key: after[key] - before.get(key, set()) -
            (chosen.get(key, set()) if key == reclaimed_key else set()) for key in after}
    left[REMEMBERED_FOLDER[0]] = {value for value in left.get(REMEMBERED_FOLDER[0], set())
                                  if not value.startswith(REMEMBERED_FOLDER[1])}
    left = {key: values for key, values in left.items() if values}
    assert not left, "\n".join(f"{key}: {values}" for key, values in sorted(left.items()))
    assert shortcuts(prefix) == shortcuts_before
    assert (folder / USER_FILE).read_text() == "mine\n"
    assert not (folder / "installation_status.json").exists()
