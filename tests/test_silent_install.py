"""Unattended installations with the installer that packaging makes from the
sample application: where the files go, from the installer or from the
unpacked package's own setup.exe, what a copy-only installation leaves out of
the registry, what a second installer or a bad folder gets, and what a
damaged or incomplete package leaves behind."""

import filecmp
import re
import subprocess

import pefile
import pytest

import harness
from harness import mingw, stand_ins
from harness.installation import (DEFAULT_FOLDER, assert_no_package_left, assert_version_folder,
                                  changed_keys, registry_export, run_installer, wait_for_backends)
from harness.packaging import APPEND_PAYLOAD
from harness.results import ExitCode


def assert_installed(folder, packaged):
    unpacked = packaged / "unpacked"
    versions = [p for p in folder.iterdir() if p.is_dir()]
    assert len(versions) == 1, sorted(p.name for p in folder.iterdir())
    assert_version_folder(versions[0], unpacked)
    assert filecmp.cmp(unpacked / "starter.exe", folder / "starter.exe", shallow=False)
    assert (folder / "installation_status.json").is_file()


@pytest.mark.parametrize("folder", [None, "Apps/Tärna Ünïcode folder"])
def test_installs_the_package_byte_for_byte(prefix, packaged, folder):
    args = [] if folder is None else [f"--installfolder={prefix.windows_path(prefix.drive_c / folder)}"]
    result = run_installer(prefix, packaged / "TarnaSetup.exe", *args)
    assert result.returncode == 0, str(result)
    assert_installed(prefix.drive_c / (folder or DEFAULT_FOLDER), packaged)
    assert_no_package_left(prefix)


def test_second_installer_on_the_same_folder_ends_with_112(prefix, packaged, tmp_path):
    holder = mingw.build(stand_ins.MUTEX_HOLDER, tmp_path / "holder.exe", flags=["-municode"])
    folder = prefix.drive_c / "Held"
    # The folder's one spelling: full, long names, upper case.
    mutex = "Global\\Tarna/Installer/" + prefix.windows_path(folder).replace("\\", "/").upper()
    with stand_ins.holding(prefix, holder, mutex):
        result = run_installer(prefix, packaged / "TarnaSetup.exe",
                               f"--installfolder={prefix.windows_path(folder)}")
    assert result.returncode == ExitCode.ANOTHER_INSTALLER_RUNNING, str(result)
    assert not folder.exists()


def test_invalid_folder_ends_with_103(prefix, packaged):
    result = run_installer(prefix, packaged / "TarnaSetup.exe", "--installfolder=relative\\folder")
    assert result.returncode == ExitCode.INVALID_PATH, str(result)


def test_damaged_archive_fails_and_leaves_nothing(prefix, packaged, tmp_path):
    archive = bytearray((packaged / "tarna_package").read_bytes())
    middle = len(archive) // 2
    archive[middle:middle + 4096] = bytes(b ^ 0x5A for b in archive[middle:middle + 4096])
    (tmp_path / "damaged.7z").write_bytes(archive)
    installer = tmp_path / "Damaged.exe"
    subprocess.run(["/usr/bin/python3", str(APPEND_PAYLOAD), str(harness.SETUP_EXE),
                    str(tmp_path / "damaged.7z"), str(installer)], check=True, timeout=60)
    folder = prefix.drive_c / "Damaged"

    result = run_installer(prefix, installer, f"--installfolder={prefix.windows_path(folder)}")
    assert result.returncode not in (0, None), str(result)
    assert not folder.exists()
    assert_no_package_left(prefix)
    assert any("Unpack archive operation failed" in text for _, text in prefix.installer_logs())


def test_corrupted_installer_file_ends_with_118_without_a_window(prefix, tmp_path):

    image = pefile.PE(str(harness.SETUP_EXE))
    security = image.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    # A certificate table said to lie past the end of the file.
    security.VirtualAddress = len(image.__data__) + 4096
    security.Size = 64
    installer = tmp_path / "Corrupted.exe"
    image.write(str(installer))

    result = run_installer(prefix, installer)
    assert result.returncode == ExitCode.CORRUPTED_PAYLOAD, str(result)
    assert any("The installer file is corrupted" in text for _, text in prefix.installer_logs())


def test_setup_in_an_unpacked_package_installs_it(prefix, packaged):
    package = prefix.drive_c / "Unpacked package"
    subprocess.run(["cp", "-a", str(packaged / "unpacked"), str(package)], check=True, timeout=60)
    folder = prefix.drive_c / "From folder"
    result = prefix.run(package / "setup.exe", "--silent",
                        f"--installfolder={prefix.windows_path(folder)}")
    wait_for_backends(prefix)
    assert result.returncode == 0, str(result)
    assert_installed(folder, packaged)


@pytest.mark.parametrize("copy_only", [False, True])
def test_only_a_normal_installation_writes_the_registry(prefix, packaged, tmp_path, copy_only):
    folder = prefix.drive_c / "Chosen"
    before = registry_export(prefix, tmp_path, "before")
    result = run_installer(prefix, packaged / "TarnaSetup.exe", f"--copyonly={int(copy_only)}",
                           f"--installfolder={prefix.windows_path(folder)}")
    assert result.returncode == 0, str(result)
    assert_installed(folder, packaged)
    changed = changed_keys(before, registry_export(prefix, tmp_path, "after"))
    if copy_only:
        assert changed == set()
        return
    # The next installer proposes the folder again.
    product_key = "HKEY_CURRENT_USER\\Software\\Tarna Software"
    assert product_key in changed, sorted(changed)
    remembered = prefix.reg_query(product_key)
    assert {data for name, (_, data) in remembered.items()
            if re.fullmatch(r"Last \w+ Install Path", name)} == {prefix.windows_path(folder) + "\\"}


def test_package_lacking_a_listed_file_fails_and_leaves_nothing(prefix, packaged, tmp_path):
    contents = tmp_path / "contents"
    subprocess.run(["cp", "-a", str(packaged / "unpacked"), str(contents)], check=True, timeout=60)
    with open(contents / "files_list", "ab") as files_list:
        files_list.write(b"plugins/missing.dll\r\n")
    archive = tmp_path / "incomplete.7z"
    subprocess.run(["7zz", "a", "-t7z", "-mx=1", "-bd", "-bso0", str(archive), "."], check=True,
                   cwd=contents, timeout=120)
    installer = tmp_path / "Incomplete.exe"
    subprocess.run(["/usr/bin/python3", str(APPEND_PAYLOAD), str(harness.SETUP_EXE), str(archive),
                    str(installer)], check=True, timeout=60)
    folder = prefix.drive_c / "Incomplete"

    result = run_installer(prefix, installer, f"--installfolder={prefix.windows_path(folder)}")
    assert result.returncode not in (0, None), str(result)
    assert any("files 'plugins/missing.dll' cannot be opened" in text
               for _, text in prefix.installer_logs())
    assert not folder.exists()
    assert_no_package_left(prefix)
