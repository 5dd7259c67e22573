"""Upgrades over an installation whose browser is still running: each
installer carries a later version of the application with other files, and
what it replaces, keeps and clears away is checked on disk."""

import filecmp
import json
import re

from harness.installation import (DEFAULT_FOLDER, NOT_IN_VERSION_FOLDER, Browser,
                                  assert_version_folder, relative_files, run_installer, status)


def old_statuses(folder):
    """The kept status files, by name, each named after the status file and
    the second it was replaced in."""
    kept = {p.name: json.loads(p.read_text(encoding="utf-8"))
            for p in (folder / "old_status").iterdir()}
    assert all(re.fullmatch(r"installation_status\.json\.\d+", name) for name in kept), kept
    return sorted(kept.values(), key=lambda s: s["version"])


def upgrade(prefix, folder, package, previous):
    """Runs the upgrade to |package|; its version is one major after
    |previous|'s, and it keeps the installation's id."""
    installer, unpacked = package
    result = run_installer(prefix, installer)
    assert result.returncode == 0, str(result)
    new = status(folder)
    major, rest = previous["version"].split(".", 1)
    assert new["version"] == f"{int(major) + 1}.{rest}"
    assert new["_subfolder"] == new["version"]
    assert new["app_id"] == previous["app_id"]
    assert_version_folder(folder / new["_subfolder"], unpacked)
    assert {f.replace("\\", "/") for f in new["files"]} == \
        relative_files(unpacked) - NOT_IN_VERSION_FOLDER
    assert filecmp.cmp(unpacked / "starter.exe", folder / "starter.exe", shallow=False)
    return new


def test_upgrades_while_the_browser_runs_and_clears_old_versions_once_free(prefix, packages,
                                                                           tmp_path):
    folder = prefix.drive_c / DEFAULT_FOLDER
    (installer_a, unpacked_a), package_b, package_c, package_d = packages
    result = run_installer(prefix, installer_a)
    assert result.returncode == 0, str(result)
    status_a = status(folder)
    folder_a = folder / status_a["_subfolder"]
    assert_version_folder(folder_a, unpacked_a)

    browser = Browser(prefix, folder_a / "tarna.exe", tmp_path)
    try:
        # The replaced status is kept for the next upgrade to clear away.
        status_b = upgrade(prefix, folder, package_b, status_a)
        assert_version_folder(folder_a, unpacked_a)
        assert old_statuses(folder) == [status_a]

        # The next one cannot remove the running version: its files are all
        # put back and its status kept for a later try.
        status_c = upgrade(prefix, folder, package_c, status_b)
        assert_version_folder(folder_a, unpacked_a)
        assert_version_folder(folder / status_b["_subfolder"], package_b[1])
        assert old_statuses(folder) == [status_a, status_b]
    finally:
        browser.quit()

    # Once free, every version whose status was kept goes.
    status_d = upgrade(prefix, folder, package_d, status_c)
    assert not folder_a.exists()
    assert not (folder / status_b["_subfolder"]).exists()
    assert_version_folder(folder / status_c["_subfolder"], package_c[1])
    assert old_statuses(folder) == [status_c]
    assert sorted(p.name for p in folder.iterdir() if p.is_dir()) == sorted(
        ["old_status", status_c["_subfolder"], status_d["_subfolder"]])
