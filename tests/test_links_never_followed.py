"""No file outside what the installer removes is deleted through a link. Wine
shows a Unix symbolic link to a file as a plain file, and a delete or rename
by its name reaches its target: in every place where the installer deletes or
replaces files, a link to a file in the user's Documents leaves that file
whole, and the log says what became of the link."""

import json
import os

import pytest

from harness import proc
from harness.installation import (DEFAULT_FOLDER, changed_keys, registered_uninstall_command,
                                  registry_export, run_installer, run_uninstall_command, status)

BATCH_TIMEOUT = 30
PRECIOUS = "the user's own words\n"
LINK_LOG_LINES = ("Removed the link", "Left the link", "Replacing the link")


def documents(prefix):
    return prefix.drive_c / "users" / prefix.user_name / "Documents"


def plant_link(prefix, path):
    """Makes |path| a Unix link to a new file of the user's; returns that file."""
    target = documents(prefix) / f"{path.name}.txt"
    target.write_text(PRECIOUS)
    path.parent.mkdir(parents=True, exist_ok=True)
    if path.exists() or path.is_symlink():
        path.unlink()
    os.symlink(target, path)
    return target


def link_logged(prefix, path):
    """The log lines the installer wrote about the link at |path|."""
    # A path from the status file keeps its forward slashes in the log.
    name = prefix.windows_path(path).lower()
    return [line for _, text in prefix.installer_logs() for line in text.splitlines()
            if name in line.replace("/", "\\").lower() and
            any(words in line for words in LINK_LOG_LINES)]


def install(prefix, installer):
    result = run_installer(prefix, installer, "--launchtarna=0")
    assert result.returncode == 0, str(result)


def installed_with_uninstall_command(prefix, request):
    tmp_path = request.getfixturevalue("tmp_path")
    before = registry_export(prefix, tmp_path, "before")
    install(prefix, request.getfixturevalue("packaged") / "TarnaSetup.exe")
    return registered_uninstall_command(
        prefix, changed_keys(before, registry_export(prefix, tmp_path, "installed")))


def uninstall(relative):
    """A link in place of an installed file (|relative| to the installation
    folder; {version} is the version folder), then the uninstallation."""
    def case(prefix, request):
        command = installed_with_uninstall_command(prefix, request)
        folder = prefix.drive_c / DEFAULT_FOLDER
        link = folder / relative.format(version=status(folder)["_subfolder"])
        target = plant_link(prefix, link)
        result = run_uninstall_command(prefix, command)
        assert result.returncode == 0, str(result)
        # Nor does the clean-up batch, left what was held, get to the link.
        proc.wait_for(lambda: not (folder / "k.bat").exists(), timeout=BATCH_TIMEOUT,
                      what="cleanup batch done")
        return link, target
    return case


def upgrade(relative):
    """A link in place of a file of the version before the current one, then
    the upgrade that removes that version (each keeps the one before it)."""
    def case(prefix, request):
        (installer_a, _), (installer_b, _), (installer_c, _), _ = \
            request.getfixturevalue("packages")
        folder = prefix.drive_c / DEFAULT_FOLDER
        install(prefix, installer_a)
        old_version = status(folder)["_subfolder"]
        link = folder / relative.format(version=old_version)
        install(prefix, installer_b)
        target = plant_link(prefix, link)
        install(prefix, installer_c)
        assert not (folder / old_version).exists()
        return link, target
    return case


def killed_installers_folder(prefix, request):
    """The unpack folder of an installer killed before it cleaned up, which
    the next installer removes."""
    abandoned = prefix.installer_temp / "tarna_package_20200101000000000"
    abandoned.mkdir(parents=True)
    (abandoned / "tarna_package").write_bytes(b"7z cut short")
    link = abandoned / "server_tracking_data"
    target = plant_link(prefix, link)
    install(prefix, request.getfixturevalue("packaged") / "TarnaSetup.exe")
    assert not abandoned.exists()
    return link, target


def deleted_profile(prefix, request):
    """A link inside the browser profile that the uninstallation deletes."""
    command = installed_with_uninstall_command(prefix, request)
    profile = prefix.drive_c / "users" / prefix.user_name / "AppData" / "Local" / "Elsewhere" / \
        "User Data"
    (profile / "Default").mkdir(parents=True)
    (profile / "Local State").write_text("{}")
    (profile / "Default" / "Preferences").write_text("{}")
    link = profile / "Default" / "Bookmarks"
    target = plant_link(prefix, link)
    prefs_file = prefix.drive_c / DEFAULT_FOLDER / "installer_prefs.json"
    prefs = json.loads(prefs_file.read_text())
    prefs.update(profile_path=prefix.windows_path(profile), single_profile=False)
    prefs_file.write_text(json.dumps(prefs))
    result = run_uninstall_command(prefix, command, "--deleteuserprofile=1")
    assert result.returncode == 0, str(result)
    assert not profile.exists()
    return link, target


PLACES = {
    "killed-installers-folder": killed_installers_folder,
    "uninstall-browser": uninstall("{version}/tarna.exe"),
    "uninstall-language-pack": uninstall("{version}/localization/sv.pak"),
    "uninstall-installer-prefs": uninstall("installer_prefs.json"),
    "upgrade-browser": upgrade("{version}/tarna.exe"),
    "upgrade-language-pack": upgrade("{version}/localization/sv.pak"),
    # The preferences are written anew and replace the link as itself.
    "upgrade-installer-prefs": upgrade("installer_prefs.json"),
    "deleted-profile": deleted_profile,
}


@pytest.mark.parametrize("place", PLACES)
def test_the_users_file_behind_a_link_survives(prefix, request, place):
    # Each place asks for the installers it needs.
    link, target = PLACES[place](prefix, request)
    assert target.read_text() == PRECIOUS, f"{target.name} was changed through the link"
    assert link_logged(prefix, link), f"no log line on the link {link}"
