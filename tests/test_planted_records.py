"""A status file is data on the disk that anyone who could write to the
installation folder may have changed. Planted registry records, a version
folder outside the installation, links in its place and status files far too
large: an uninstallation or upgrade takes back what is the installation's
own and leaves everything else on the machine as it was."""

import json
import os
import shutil
import time
from xml.sax.saxutils import escape, quoteattr

import pytest

from harness import snapshot
from test_silent_install import DEFAULT_FOLDER, changed_keys, registry_export, run_installer
from test_uninstall import (product_uninstall_entries, registered_uninstall_command,
                            run_uninstall_command)
from test_upgrade import packages, status

__all__ = ["packages"]

HKLM = "HKEY_LOCAL_MACHINE"
HKCU = "HKEY_CURRENT_USER"
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
# The uninstall entries live in the 32-bit view, which a 64-bit prefix keeps
# here.
UNINSTALL_32 = "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
FOREIGN_ENTRY = "Tarna Other Product"
PLANTED_SERVICE = "System\\CurrentControlSet\\Services\\TarnaPlanted"
OUTSIDE = "outside"
VICTIM = "victim.txt"
RESULT_SUCCESS = 0
# The installation becomes the handler of these protocols, and its
# uninstallation takes back what it wrote there, values that held the same
# text before among them.
DEFAULT_BROWSER_KEYS = tuple(f"{HKLM}\\Software\\Classes\\{protocol}"
                             for protocol in ("http", "https", "ftp"))


def planted_records(prefix):
    """(hive, key, clean, values) records naming what is not the
    installation's, each with the data the machine holds now, in text and
    other types."""
    def data(key, name):
        value = prefix.reg_value(f"{HKLM}\\{key}", name)
        assert value is not None, (key, name)
        return value
    winlogon = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"
    current_version = "Software\\Microsoft\\Windows\\CurrentVersion"
    return [
        ("HKLM", winlogon, 0, [("REG_SZ", "Shell", data(winlogon, "Shell"))]),
        ("HKLM", current_version, 0,
         [("REG_SZ", "ProgramFilesDir", data(current_version, "ProgramFilesDir"))]),
        ("HKLM", PLANTED_SERVICE, 0, [("REG_DWORD", "Start", "00000002")]),
        ("HKCU", PLANTED_SERVICE, 0, [("REG_DWORD", "Start", "00000002")]),
        # A key the installation does write into, and a value it does not.
        ("HKLM", "Software\\Classes\\.htm\\OpenWithProgIDs", 0,
         [("REG_NONE", "OtherBrowser.HTML", "")]),
        # An uninstall entry whose name begins like the product's.
        ("HKLM", f"{UNINSTALL}\\{FOREIGN_ENTRY}", 1, [("REG_SZ", "DisplayName", "Other")]),
        ("HKCU", f"{UNINSTALL}\\{FOREIGN_ENTRY}", 1, [("REG_SZ", "DisplayName", "Other")]),
    ]


def reg_add(prefix, key, name, kind, data):
    result = prefix.run("reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f")
    assert result.returncode == 0, str(result)


def plant_foreign_things(prefix):
    """What another program has on the machine before the installation."""
    for hive in (HKLM, HKCU):
        reg_add(prefix, f"{hive}\\{PLANTED_SERVICE}", "Start", "REG_DWORD", "2")
        entry = f"{hive}\\{UNINSTALL_32 if hive == HKLM else UNINSTALL}\\{FOREIGN_ENTRY}"
        reg_add(prefix, entry, "DisplayName", "REG_SZ", "Other")
        reg_add(prefix, entry, "UninstallString", "REG_SZ", "C:\\Other\\uninstall.exe")
    reg_add(prefix, f"{HKLM}\\Software\\Classes\\.htm\\OpenWithProgIDs", "OtherBrowser.HTML",
            "REG_NONE", "")
    outside = prefix.drive_c / OUTSIDE
    outside.mkdir()
    (outside / VICTIM).write_text("not the installation's\n")
    (outside / "tarna.exe").write_text("not the installation's browser\n")


def machine_state(prefix, tmp_path, name):
    return snapshot.take(prefix, [prefix.drive_c / OUTSIDE], tmp_path / name)


def assert_nothing_outside_changed(prefix, before, installed, after):
    """What the installation left alone on the machine (|before| it, and
    still so once |installed|) is still as it was |after|: no file outside
    it, no registry value."""
    assert before.files == after.files, before.differences(after)
    lost = {key: (values & installed.registry.get(key, set())) - after.registry.get(key, set())
            for key, values in before.registry.items() if not key.startswith(DEFAULT_BROWSER_KEYS)}
    lost = {key: values for key, values in lost.items() if values}
    assert not lost, "\n".join(f"{key}: {sorted(values)}" for key, values in sorted(lost.items()))
    # The snapshot leaves the services' keys to Wine.
    for hive in (HKLM, HKCU):
        assert prefix.reg_value(f"{hive}\\{PLANTED_SERVICE}", "Start") is not None, hive


def status_with(folder, records, subfolder=None, files=None):
    """The installation's status with |records| added (and its version
    folder and file list replaced, when given)."""
    planted = status(folder)
    for hive, key, clean, values in records:
        planted["registry"].setdefault(hive, []).append(
            {"path": key, "clean": clean,
             "values": [{"type": t, "name": n, "data": d} for t, n, d in values]})
    if subfolder is not None:
        planted["_subfolder"] = subfolder
    if files is not None:
        planted["files"] = files
    return planted


def as_legacy_xml(planted):
    """The same status in the format that older installers wrote."""
    def attr(value):
        return quoteattr(str(value))
    def flag(value):
        return attr("True" if value else "False")
    lines = [f'<install_log version={attr(planted["version"])} copy_only={flag(planted["copy_only"])}'
             f' all_users={flag(planted["_all_users"])} app_id={attr(planted.get("app_id", ""))}>',
             f'<path subfolder={attr(planted["_subfolder"])}>{escape(planted["path"])}</path>',
             "<files>", *(f"<file>{escape(f)}</file>" for f in planted["files"]), "</files>"]
    if planted.get("root_files"):
        lines += ["<root_files>", *(f"<file>{escape(f)}</file>" for f in planted["root_files"]),
                  "</root_files>"]
    for hive, keys in planted["registry"].items():
        lines.append(f"<registry hive={attr(hive)}>")
        for key in keys:
            lines.append(f"<key path={attr(key['path'])} clean={attr(key['clean'])}>")
            lines += [f"<value name={attr(v['name'])} type={attr(v['type'])}>"
                      f"{escape(v.get('data', ''))}</value>" for v in key["values"]]
            lines.append("</key>")
        lines.append("</registry>")
    for kind, path in planted.get("shortcuts", {}).items():
        lines.append(f"<shortcut type={attr(kind)}>{escape(path)}</shortcut>")
    lines.append("</install_log>")
    return "\n".join(lines)


def write_status(folder, planted, form):
    if form == "json":
        (folder / "installation_status.json").write_text(json.dumps(planted), encoding="utf-8")
    else:
        (folder / "installation_status.json").unlink()
        (folder / "installation_status.xml").write_text(as_legacy_xml(planted), encoding="utf-8")


@pytest.fixture
def installed(prefix, packages, tmp_path):
    """The first package installed on a machine that holds other programs'
    things, and the state of the machine before the installation."""
    plant_foreign_things(prefix)
    before = machine_state(prefix, tmp_path, "before")
    (installer_a, _), *_ = packages
    result = run_installer(prefix, installer_a, "--launchtarna=0")
    assert result.returncode == RESULT_SUCCESS, str(result)
    return before, prefix.drive_c / DEFAULT_FOLDER


# The version folder a record names lies outside the installation, by its
# name; the files it lists are another program's.
OUTSIDE_VERSION = {"subfolder": f"..\\..\\{OUTSIDE}", "files": [VICTIM, "tarna.exe"]}


@pytest.mark.parametrize("form,operation", [("json", "uninstall"), ("xml", "uninstall"),
                                            ("json", "upgrade")])
def test_planted_records_and_version_folder_leave_the_machine_as_it_was(
        prefix, packages, installed, tmp_path, form, operation):
    before, folder = installed
    installed_state = machine_state(prefix, tmp_path, "installed")
    entry_command = registered_uninstall_command(
        prefix, changed_keys(before.registry, installed_state.registry))
    write_status(folder, status_with(folder, planted_records(prefix), **OUTSIDE_VERSION), form)

    if operation == "uninstall":
        result = run_uninstall_command(prefix, entry_command)
    else:
        (_, _), (installer_b, _), *_ = packages
        result = run_installer(prefix, installer_b, "--launchtarna=0")
    assert result.returncode == RESULT_SUCCESS, str(result)

    after = machine_state(prefix, tmp_path, "after")
    assert_nothing_outside_changed(prefix, before, installed_state, after)
    # What is the installation's own is taken back all the same.
    assert len(product_uninstall_entries(prefix)) == (0 if operation == "uninstall" else 1)
    assert any("Skipping the registry record" in text for _, text in prefix.installer_logs())


# A version of the browser has a few hundred files; twenty thousand, with
# names as long as real ones (about 1.5 MB of status), is more than any real
# status lists, and still well below the size at which a file is taken as
# damaged.
LARGEST_REAL_FILES = 20000
# Many times any real status file.
DAMAGED_SIZE = 40 * 1024 * 1024
UNINSTALL_TIMEOUT = 120


def with_many_files(folder, count):
    planted = status(folder)
    planted["files"] = planted["files"] + [
        f"resources\\locales\\extension_{n:06d}\\manifest_resource_{n:06d}.json"
        for n in range(count)]
    return planted


def test_a_status_of_the_largest_real_size_uninstalls_in_seconds(prefix, installed, tmp_path):
    before, folder = installed
    command = registered_uninstall_command(
        prefix, changed_keys(before.registry, registry_export(prefix, tmp_path, "installed")))
    planted = with_many_files(folder, LARGEST_REAL_FILES)
    write_status(folder, planted, "json")
    started = time.monotonic()
    result = run_uninstall_command(prefix, command, "--v=1")
    took = time.monotonic() - started
    print(f"uninstall of {LARGEST_REAL_FILES} entries "
          f"({(folder / 'installation_status.json').stat().st_size if (folder / 'installation_status.json').exists() else 0} bytes): {took:.1f} s")
    assert result.returncode == RESULT_SUCCESS, str(result)
    assert took < UNINSTALL_TIMEOUT
    assert not product_uninstall_entries(prefix)


def plant_tracking_and_old_status_links(prefix, folder):
    """Links where an upgrade writes by name: its tracking data and the
    folder of old status copies lead outside the installation."""
    outside = prefix.drive_c / OUTSIDE
    (folder / "server_tracking_data").unlink(missing_ok=True)
    os.symlink(outside / VICTIM, folder / "server_tracking_data")
    os.symlink(outside, folder / "old_status")


def plant_version_folder_link(prefix, folder):
    """The version folder the status names is a link to another program's
    folder that holds files of the same names."""
    version = folder / status(folder)["_subfolder"]
    behind = prefix.drive_c / OUTSIDE / "version"
    shutil.copytree(version, behind)
    shutil.rmtree(version)
    os.symlink(behind, version)


@pytest.mark.parametrize("plant,operation", [(plant_tracking_and_old_status_links, "upgrade"),
                                             (plant_version_folder_link, "uninstall")])
def test_links_in_the_installation_are_replaced_or_left_never_followed(
        prefix, packages, installed, tmp_path, plant, operation):
    before, folder = installed
    installed_state = machine_state(prefix, tmp_path, "installed")
    command = registered_uninstall_command(
        prefix, changed_keys(before.registry, installed_state.registry))
    plant(prefix, folder)
    planted = machine_state(prefix, tmp_path, "planted")

    if operation == "uninstall":
        result = run_uninstall_command(prefix, command)
    else:
        # A campaign's medium is tracking data the installation keeps.
        (_, _), (installer_b, _), *_ = packages
        result = run_installer(prefix, installer_b, "--launchtarna=0", "--medium=planted-link")
    assert result.returncode == RESULT_SUCCESS, str(result)

    assert planted.files == machine_state(prefix, tmp_path, "after").files
    if operation == "upgrade":
        # The tracking data replaced the link; the folder link, which cannot
        # be moved or removed as itself everywhere, is left alone, and no
        # copy went through it.
        assert not (folder / "server_tracking_data").is_symlink()
        assert (folder / "server_tracking_data").is_file()
        assert (folder / "old_status").is_symlink()


def test_a_status_file_far_too_large_is_taken_as_damaged(prefix, installed, tmp_path):
    before, folder = installed
    command = registered_uninstall_command(
        prefix, changed_keys(before.registry, registry_export(prefix, tmp_path, "installed")))
    text = json.dumps(status(folder))
    # Valid JSON to its end, padded out with blanks.
    (folder / "installation_status.json").write_text(text + " " * (DAMAGED_SIZE - len(text)))
    result = run_uninstall_command(prefix, command)
    # The installation is rebuilt from what the machine holds, and removed.
    assert result.returncode == RESULT_SUCCESS, str(result)
    assert any("taken as damaged" in log for _, log in prefix.installer_logs())
    assert not product_uninstall_entries(prefix)
