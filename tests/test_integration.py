"""An installation's place in Windows, end to end, as Windows 7 and as
Windows 10 report themselves, for the current user and for all users: the
uninstall entry and shortcuts where the scope puts them, the browser's
associations where the system lets an unattended run write them, and an
uninstallation through the registered command that takes all of it back
while what the user chose and kept stays."""

import json
import xml.etree.ElementTree as ET

import pytest

from harness import mingw, proc
from harness.installation import (REMEMBERED_FOLDER, UNINSTALL_KEYS, USER_FILE, changed_keys,
                                  profile_folders, registered_uninstall_command, registry_export,
                                  run_installer, run_uninstall_command, shortcuts)
from harness.stand_ins import COMPONENT_INSTALLER
from harness.transaction import Helpers, outside_the_transaction_in_folder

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


def autoupdate_tasks(prefix):
    """The installer's tasks of either scheduler: 1.0 keeps them in
    windows/tasks, 2.0 in windows/system32/tasks."""
    folders = [prefix.drive_c / "windows" / name for name in ("tasks", "system32/tasks")]
    return {p.name for folder in folders if folder.is_dir()
            for p in folder.glob("Tarna scheduled *")}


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
    # The desktop and the Start menu; Windows 7 and 10 have no Quick Launch bar.
    assert len(links) >= 2, sorted(links)
    assert not [link for link in links if "Quick Launch" in str(link)], sorted(links)
    assert all(in_scope(prefix, link, all_users) for link in links), sorted(links)

    # The task is made through Task Scheduler 2.0 alone, whose Wine version
    # lacks the triggers it needs: the installation goes on without a task,
    # and no weaker 1.0 task stands in for it.
    assert not autoupdate_tasks(prefix)
    assert any("Could not create scheduled task" in text for _, text in prefix.installer_logs())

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
    assert not autoupdate_tasks(prefix)
    assert (folder / USER_FILE).read_text() == "mine\n"
    assert not (folder / "installation_status.json").exists()


def write_legacy_status(folder):
    """Replaces the installation's status file by the XML form that older
    installers wrote, with the same content."""
    status = json.loads((folder / "installation_status.json").read_text(encoding="utf-8"))
    log = ET.Element("install_log", version=status["version"], app_id=status["app_id"],
                     copy_only="True" if status["copy_only"] else "False",
                     all_users="True" if status.get("_all_users") else "False")
    ET.SubElement(log, "path", subfolder=status["_subfolder"]).text = status["path"]
    # An empty list of root files was left out.
    for name in ("files", "root_files"):
        if not status.get(name):
            continue
        files = ET.SubElement(log, name)
        for entry in status[name]:
            ET.SubElement(files, "file").text = entry
    for hive, keys in status.get("registry", {}).items():
        registry = ET.SubElement(log, "registry", hive=hive)
        for key in keys:
            element = ET.SubElement(registry, "key", path=key["path"], clean=str(key["clean"]))
            for value in key.get("values", []):
                ET.SubElement(element, "value", name=value["name"],
                              type=value["type"]).text = value["data"]
    for kind, path in status.get("shortcuts", {}).items():
        ET.SubElement(log, "shortcut", type=kind).text = path
    (folder / "installation_status.xml").write_bytes(
        ET.tostring(log, encoding="UTF-8", xml_declaration=True))
    (folder / "installation_status.json").unlink()


def uninstall_entries(prefix, before, now):
    return {key for key in changed_keys(before, now)
            if any(key.startswith(parent + "\\") for parent in UNINSTALL_KEYS) and key in now}


STATUS_KINDS = {
    "json": lambda folder: None,
    "legacy-xml": write_legacy_status,
    "lost": lambda folder: (folder / "installation_status.json").unlink(),
}


@pytest.mark.parametrize("kind", STATUS_KINDS)
@pytest.mark.parametrize("action", ["uninstall", "upgrade"])
def test_an_installation_is_upgraded_and_uninstalled_whatever_its_status_file(
        prefix, packaged, packages, tmp_path, kind, action):
    folder = prefix.drive_c / "Apps" / "Tarna"
    before = registry_export(prefix, tmp_path, "before")
    shortcuts_before = shortcuts(prefix)
    folder_switch = f"--installfolder={prefix.windows_path(folder)}"
    result = run_installer(prefix, packaged / "TarnaSetup.exe", "--launchtarna=0", folder_switch)
    assert result.returncode == 0, str(result)
    installed = registry_export(prefix, tmp_path, "installed")
    command = registered_uninstall_command(prefix, changed_keys(before, installed))
    (folder / USER_FILE).write_text("mine\n")
    first = json.loads((folder / "installation_status.json").read_text(encoding="utf-8"))
    STATUS_KINDS[kind](folder)

    if action == "upgrade":
        installer, _ = packages[1]
        result = run_installer(prefix, installer, "--launchtarna=0", folder_switch)
        assert result.returncode == 0, str(result)
        upgraded = registry_export(prefix, tmp_path, "upgraded")
        entries = uninstall_entries(prefix, before, upgraded)
        assert len(entries) == 1, sorted(entries)
        status = json.loads((folder / "installation_status.json").read_text(encoding="utf-8"))
        assert status["version"] != first["version"]
        # A lost status's id is read back from the shortcuts' application
        # id, which Wine does not give back.
        if kind != "lost":
            assert status["app_id"] == first["app_id"]
        assert (folder / status["_subfolder"] / "tarna.exe").is_file()
        assert not (folder / "installation_status.xml").exists()
        assert (folder / USER_FILE).exists()
        return

    result = run_uninstall_command(prefix, command)
    assert result.returncode == 0, str(result)
    after = registry_export(prefix, tmp_path, "uninstalled")
    assert not uninstall_entries(prefix, before, after)
    assert shortcuts(prefix) == shortcuts_before
    assert (folder / USER_FILE).read_text() == "mine\n"
    assert not any(p.name.startswith("installation_status") for p in folder.iterdir())


@pytest.mark.parametrize("asked", [False, True], ids=["kept", "deleted-when-asked"])
def test_the_profile_goes_only_when_asked(prefix, packaged, tmp_path, asked):
    before = registry_export(prefix, tmp_path, "before")
    result = run_installer(prefix, packaged / "TarnaSetup.exe", "--launchtarna=0")
    assert result.returncode == 0, str(result)
    command = registered_uninstall_command(
        prefix, changed_keys(before, registry_export(prefix, tmp_path, "installed")))
    profile, cache = profile_folders(prefix)
    neighbour = profile.parent / "Other Product"
    for folder in (profile / "Default", cache / "Cache", neighbour):
        folder.mkdir(parents=True)
        (folder / "data").write_text("kept?\n")
    # What the browser writes into every profile it makes.
    (profile / "Local State").write_text("{}")

    result = run_uninstall_command(prefix, command, f"--deleteuserprofile={int(asked)}")
    assert result.returncode == 0, str(result)
    assert profile.exists() != asked
    assert cache.exists() != asked
    assert (neighbour / "data").exists()


def test_a_component_is_installed_recorded_and_uninstalled(prefix, packaged, tmp_path):
    component = prefix.installer_temp / "widget_download"
    mingw.build(COMPONENT_INSTALLER, component / "widget_setup.exe", flags=["-municode"])
    folder = prefix.drive_c / "Apps" / "Tarna"
    before = registry_export(prefix, tmp_path, "before")
    result = run_installer(prefix, packaged / "TarnaSetup.exe", "--launchtarna=0",
                           f"--installfolder={prefix.windows_path(folder)}",
                           "--components=widget:widget_download")
    assert result.returncode == 0, str(result)
    status = json.loads((folder / "installation_status.json").read_text(encoding="utf-8"))
    assert status["components"] == {"widget": prefix.windows_path(folder / "widget")}
    installed = (folder / "widget" / "widget.txt").read_text(encoding="utf-16-le")
    assert f"--installfolder={prefix.windows_path(folder / 'widget')}" in installed
    assert "--copyonly=0" in installed and "--allusers=1" in installed

    command = registered_uninstall_command(
        prefix, changed_keys(before, registry_export(prefix, tmp_path, "installed")))
    result = run_uninstall_command(prefix, command)
    assert result.returncode == 0, str(result)
    marker = prefix.drive_c / "widget_uninstalled.txt"
    proc.wait_for(marker.exists, timeout=30, what="the component's uninstaller ran")
    uninstalled = marker.read_text(encoding="utf-16-le")
    assert "--uninstall" in uninstalled and "--copyonly=0" in uninstalled, uninstalled


def folder_state(folder):
    return {p.relative_to(folder).as_posix(): p.read_bytes() for p in folder.rglob("*")
            if p.is_file()}


def test_a_failed_upgrade_leaves_files_and_registry_as_they_were(prefix, packaged, packages,
                                                                 tmp_path):
    folder = prefix.drive_c / "Apps" / "Tarna"
    folder_switch = f"--installfolder={prefix.windows_path(folder)}"
    result = run_installer(prefix, packaged / "TarnaSetup.exe", "--launchtarna=0", folder_switch)
    assert result.returncode == 0, str(result)
    registry = registry_export(prefix, tmp_path, "installed")
    files = folder_state(folder)
    links = shortcuts(prefix)

    # The status file cannot be replaced while another program holds it, so
    # the upgrade fails at its last file, after its registry work.
    let_go = Helpers(prefix, tmp_path).hold(folder / "installation_status.json")
    try:
        installer, _ = packages[1]
        result = run_installer(prefix, installer, "--launchtarna=0", folder_switch)
    finally:
        let_go()
    assert result.returncode not in (0, None), str(result)
    # The failure names the file it is about, then what the step was doing.
    status_file = prefix.windows_path(folder / "installation_status.json")
    assert any(f"{status_file}\nFailed saving the installation status" in text
               for _, text in prefix.installer_logs())

    assert not changed_keys(registry, registry_export(prefix, tmp_path, "failed"))
    assert shortcuts(prefix) == links
    now = folder_state(folder)
    changed = {name for name in files.keys() | now.keys() if files.get(name) != now.get(name)}
    assert changed <= outside_the_transaction_in_folder(), sorted(changed)
