"""An installer with administrator rights touches only what is its own: a
package whose item names Windows would fold into one file is refused before
anything is unpacked, and an uninstallation asked to delete the profile
deletes a real browser profile and nothing else, whatever the installation's
preferences claim, and leaves the user's own empty folders above the
installation where they are."""

import json
import subprocess

import pytest

import harness
from harness import proc
from harness.installation import (assert_no_package_left, changed_keys,
                                  registered_uninstall_command, registry_export, run_installer,
                                  run_uninstall_command)
from harness.packaging import APPEND_PAYLOAD
from harness.results import ExitCode

BATCH_TIMEOUT = 30

# Beside each program of the package, an item that Windows takes for the same
# file (its content would silently replace the program's) or for a device.
FOLDED_NAMES = {
    "case-pair": "TARNA.EXE",
    "trailing-dot": "tarna.exe.",
    "trailing-blank": "tarna.exe ",
    "superscript-device": "COM\u00b9",
}


@pytest.fixture(scope="module")
def folded_installers(packaged, tmp_path_factory):
    out = tmp_path_factory.mktemp("folded")
    installers = {}
    for case, name in FOLDED_NAMES.items():
        contents = out / case
        subprocess.run(["cp", "-a", str(packaged / "unpacked"), str(contents)], check=True,
                       timeout=60)
        (contents / name).write_bytes(b"not the program\r\n")
        archive = out / f"{case}.7z"
        subprocess.run(["7zz", "a", "-t7z", "-mx=1", "-bd", "-bso0", str(archive), "."],
                       check=True, cwd=contents, timeout=120)
        installers[case] = out / f"{case}.exe"
        subprocess.run(["/usr/bin/python3", str(APPEND_PAYLOAD), str(harness.SETUP_EXE),
                        str(archive), str(installers[case])], check=True, timeout=60)
    return installers


@pytest.mark.parametrize("case", FOLDED_NAMES)
def test_a_package_with_names_windows_folds_together_installs_nothing(prefix, folded_installers,
                                                                      case):
    folder = prefix.drive_c / "Folded"
    result = run_installer(prefix, folded_installers[case],
                           f"--installfolder={prefix.windows_path(folder)}")
    assert result.returncode == ExitCode.FAILED, str(result)
    assert not folder.exists()
    assert_no_package_left(prefix)
    assert any("Refusing an archive" in text for _, text in prefix.installer_logs())


def home(prefix):
    return prefix.drive_c / "users" / prefix.user_name


# Where "profile_path" may point, and what the folder holds: every one but
# the last two is a folder the system or the user cannot do without, planted
# with a browser's Local State so that only the guard of the protected
# folders keeps it.
PROFILE_PATHS = {
    "every-users-start-menu": lambda prefix: prefix.drive_c / "ProgramData" / "Microsoft",
    "pictures": lambda prefix: home(prefix) / "Pictures",
    "home": home,
    "drive-root": lambda prefix: prefix.drive_c,
    "windows": lambda prefix: prefix.drive_c / "windows",
    "not-a-profile": lambda prefix: home(prefix) / "Projects",
    "real-profile": lambda prefix: home(prefix) / "AppData" / "Local" / "Elsewhere" / "User Data",
}
MARKERS = {"not-a-profile": "notes.txt"}


@pytest.mark.parametrize("case", PROFILE_PATHS)
def test_only_a_real_profile_goes_with_the_uninstallation(prefix, packaged, tmp_path, case):
    # The user's own empty folder above the installation is not the
    # uninstallation's to remove.
    mine = prefix.drive_c / "Mine" / "Empty"
    mine.mkdir(parents=True)
    folder = mine / "Tarna"
    before = registry_export(prefix, tmp_path, "before")
    result = run_installer(prefix, packaged / "TarnaSetup.exe", "--launchtarna=0",
                           f"--installfolder={prefix.windows_path(folder)}")
    assert result.returncode == 0, str(result)
    command = registered_uninstall_command(
        prefix, changed_keys(before, registry_export(prefix, tmp_path, "installed")))

    target = PROFILE_PATHS[case](prefix)
    planted = target / MARKERS.get(case, "Local State")
    planted.parent.mkdir(parents=True, exist_ok=True)
    planted.write_text("{}")
    if case == "real-profile":
        (target / "Default").mkdir()
        (target / "Default" / "Preferences").write_text("{}")
    prefs_file = folder / "installer_prefs.json"
    prefs = json.loads(prefs_file.read_text())
    prefs.update(profile_path=prefix.windows_path(target), single_profile=False)
    prefs_file.write_text(json.dumps(prefs))

    result = run_uninstall_command(prefix, command, "--deleteuserprofile=1")
    assert result.returncode == 0, str(result)
    assert not (folder / "installation_status.json").exists()
    if case == "real-profile":
        assert not target.exists()
    else:
        assert planted.read_text() == "{}", case
        assert any("Not removing" in text for _, text in prefix.installer_logs())
    proc.wait_for(lambda: not (folder / "k.bat").exists(), timeout=BATCH_TIMEOUT,
                          what="cleanup batch done")
    assert mine.is_dir()
