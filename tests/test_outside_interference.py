"""What other processes of the user and an odd environment cannot do to a
silent run: another spelling of a folder being installed gets no second
installer into it, a mailslot name taken first or messages forged into the
installer's mailslot do not decide how the run ends, two installations at
once get one uninstall entry each, an unusable temporary folder ends with its
own result, long tracking data appended to the installer is left aside, and
nothing of a child reaches the installer's standard output."""

import json
import shutil

import pytest

import harness
from harness import mingw, proc, stand_ins
from harness.installation import (UNINSTALL_KEYS, assert_version_folder, logged,
                                  product_uninstall_entries, run_installer, run_uninstall_command,
                                  wait_for_backends)
from harness.packaging import (make_versioned_package, read_tracking_text, tracking_text,
                               with_tracking_payload)
from harness.results import ExitCode
from harness.servers import (NETWORK_DEFAULT_FOLDER, request_accounts, run_setup, sha256, url,
                             wait_for_network_backends)

# Takes the installer's mailslot first ("squat NAME MARKER RELEASE"), or
# writes one forged message into it as soon as it exists ("forge NAME TYPE
# CODE"): any process of the user can do either. "short PATH" prints the 8.3
# name of a path.
_MAILSLOT_HAND = r"""
#include <windows.h>
#include <string.h>
#include <stdlib.h>
#include <stdio.h>

static unsigned char message[256];
static int size;

static void put_int(int value) { memcpy(message + size, &value, 4); size += 4; }
static void put_bytes(const void* data, int length) {
  memcpy(message + size, data, length);
  size += (length + 3) & ~3;
}

int wmain(int argc, wchar_t** argv) {
  if (wcscmp(argv[1], L"short") == 0) {
    wchar_t short_name[MAX_PATH];
    if (!GetShortPathNameW(argv[2], short_name, MAX_PATH)) return 1;
    wprintf(L"%ls", short_name);
    return 0;
  }
  wchar_t name[1024] = L"\\\\.\\mailslot\\";
  wcscat(name, argv[2]);
  if (wcscmp(argv[1], L"squat") == 0) {
    HANDLE slot = CreateMailslotW(name, 0, MAILSLOT_WAIT_FOREVER, NULL);
    if (slot == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(CreateFileW(argv[3], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
    for (int i = 0; i < 1200 && GetFileAttributesW(argv[4]) == INVALID_FILE_ATTRIBUTES; ++i)
      Sleep(100);
    return 0;
  }
  const int type = _wtoi(argv[3]);
  size = 4;
  put_int(19);
  put_bytes(":Installer message:", 19);
  put_int(type);
  if (type == 7) {
    put_int(_wtoi(argv[4]));
    put_int(4);
    put_bytes(L"C:\\x", 8);
    put_int(6);
    put_bytes("forged", 6);
  }
  const int payload = size - 4;
  memcpy(message, &payload, 4);
  for (int i = 0; i < 1200; ++i, Sleep(25)) {
    HANDLE slot = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (slot == INVALID_HANDLE_VALUE) continue;
    DWORD written = 0;
    BOOL ok = WriteFile(slot, message, size, &written, NULL);
    CloseHandle(slot);
    return ok ? 0 : 2;
  }
  return 3;
}
"""
SUCCESS, ERROR = 8, 7
HOLD_AT_FIRST_STEP = {"UNITTEST_CHILD_MAIN": "InstallerWithStepFault", "TARNA_STEP_FAULT": "hold 0"}
START_TIMEOUT = 120


@pytest.fixture(scope="module")
def hand(tmp_path_factory):
    return mingw.build(_MAILSLOT_HAND, tmp_path_factory.mktemp("hand") / "hand.exe",
                       flags=["-municode"])


@pytest.fixture(scope="module")
def held_installer(tmp_path_factory):
    """An installer whose package's setup.exe works until it is released."""
    folder = tmp_path_factory.mktemp("held")
    return make_versioned_package(folder, "held", 0, setup=harness.UNITTESTS_EXE)


def mailslot_name(prefix, folder):
    # The folder's one spelling: full, long names, upper case.
    return "tarna_installer\\" + prefix.windows_path(folder).upper()


def assert_installed_whole(folder, unpacked):
    versions = [p for p in folder.iterdir() if p.is_dir()]
    assert len(versions) == 1, sorted(p.name for p in folder.iterdir())
    assert_version_folder(versions[0], unpacked)
    assert (folder / "installation_status.json").is_file()


def short_name(prefix, hand, folder):
    result = prefix.run(hand, "short", prefix.windows_path(folder))
    assert result.returncode == 0, result
    return result.stdout.strip()


def test_every_spelling_of_a_folder_being_installed_is_refused(prefix, held_installer, hand):
    installer, unpacked = held_installer
    copy = prefix.drive_c / installer.name
    shutil.copyfile(installer, copy)
    folder = prefix.drive_c / "Spelling Test" / "Tarna"
    typed = prefix.windows_path(folder)
    first = prefix.start(copy, "--silent", "--launchtarna=0", f"--installfolder={typed}",
                         env=HOLD_AT_FIRST_STEP)
    proc.wait_for(lambda: logged(prefix, "holding the run until released"),
                  timeout=START_TIMEOUT, what="the first installation works in the folder")
    spellings = [typed.upper(), typed + "\\", typed.replace("\\Tarna", "\\\\Tarna"),
                 short_name(prefix, hand, folder.parent) + "\\Tarna"]
    assert "~" in spellings[-1], spellings
    try:
        ended = {spelling: prefix.run(copy, "--silent", "--launchtarna=0",
                                      f"--installfolder={spelling}").returncode
                 for spelling in spellings}
        assert ended == dict.fromkeys(spellings, ExitCode.ANOTHER_INSTALLER_RUNNING)
    finally:
        for setup in folder.glob("*/setup.exe"):
            (setup.parent / "release").write_text("")
    assert prefix.finish(first) == 0
    wait_for_backends(prefix)
    for marker in folder.glob("*/release"):
        marker.unlink()  # The test's own, not the installation's.
    assert_installed_whole(folder, unpacked)


def test_a_mailslot_taken_first_refuses_the_run(prefix, packaged, hand):
    folder = prefix.drive_c / "Squatted"
    with stand_ins.holding(prefix, hand, "squat", mailslot_name(prefix, folder)):
        result = run_installer(prefix, packaged / "TarnaSetup.exe",
                               f"--installfolder={prefix.windows_path(folder)}")
    assert result.returncode == ExitCode.FAILED, result
    assert logged(prefix, "Could not connect to mailslot")
    assert not (folder / "installation_status.json").exists()


@pytest.mark.parametrize("forged", [(SUCCESS,), (ERROR, 0), (ERROR, -100), (ERROR, 1000)],
                         ids=["success", "error-0", "error-minus-100", "error-1000"])
def test_forged_messages_do_not_decide_the_result(prefix, packaged, hand, forged):
    folder = prefix.drive_c / "Forged"
    forger = prefix.start(hand, "forge", mailslot_name(prefix, folder), *map(str, forged))
    copy = prefix.drive_c / "TarnaSetup.exe"
    shutil.copyfile(packaged / "TarnaSetup.exe", copy)
    result = prefix.run(copy, "--silent", "--launchtarna=0",
                        f"--installfolder={prefix.windows_path(folder)}")
    # What the exit code says is there the moment the installer has ended.
    installed = (folder / "installation_status.json").is_file()
    assert prefix.finish(forger) == 0, "the forged message was written"
    wait_for_backends(prefix)
    assert result.returncode == 0, result
    assert installed
    assert_installed_whole(folder, packaged / "unpacked")


def test_two_installations_at_once_get_an_uninstall_entry_each(prefix, packaged):
    copy = prefix.drive_c / "TarnaSetup.exe"
    shutil.copyfile(packaged / "TarnaSetup.exe", copy)
    folders = [prefix.drive_c / "At once" / name for name in ("One", "Two")]
    runs = [prefix.start(copy, "--silent", "--launchtarna=0",
                         f"--installfolder={prefix.windows_path(folder)}") for folder in folders]
    assert [prefix.finish(run) for run in runs] == [0, 0]
    wait_for_backends(prefix)
    entries = product_uninstall_entries(prefix)
    assert len(entries) == 2, entries
    commands = [prefix.reg_value(f"{parent}\\{entry}", "UninstallString")
                for parent in UNINSTALL_KEYS for entry in entries]
    for folder in folders:
        command = next(c for c in commands
                       if c and prefix.windows_path(folder).lower() in c.lower())
        assert run_uninstall_command(prefix, command).returncode == 0
        assert not (folder / "installation_status.json").exists()
    assert product_uninstall_entries(prefix) == []


def with_temp(prefix, temp, command):
    """The command line of a batch file that runs |command| with TEMP and
    TMP set to |temp|."""
    script = prefix.drive_c / "with_temp.bat"
    script.write_text(f"@set TEMP={temp}\r\n@set TMP={temp}\r\n@{command}\r\n"
                      "@exit /b %ERRORLEVEL%\r\n")
    return "cmd", "/c", prefix.windows_path(script)


@pytest.mark.parametrize("case", ["missing", "file", "too-long", "long-with-room"])
def test_temporary_folder_that_cannot_serve_ends_with_116(prefix, packaged, case):
    copy = prefix.drive_c / "TarnaSetup.exe"
    shutil.copyfile(packaged / "TarnaSetup.exe", copy)
    base = prefix.drive_c / "t"
    base.mkdir()
    temp = {"missing": base / "missing",
            "file": base / "a file",
            "too-long": base / ("x" * (204 - len(prefix.windows_path(base)) - 1)),
            "long-with-room": base / ("y" * 100)}[case]
    if case == "file":
        temp.write_text("")
    elif case != "missing":
        temp.mkdir()
    assert case != "too-long" or len(prefix.windows_path(temp)) == 204
    folder = prefix.drive_c / "Temp case"
    result = prefix.run(*with_temp(prefix, prefix.windows_path(temp),
                                   f'"{prefix.windows_path(copy)}" --silent --launchtarna=0 '
                                   f'"--installfolder={prefix.windows_path(folder)}"'))
    if case == "long-with-room":
        assert result.returncode == 0, result
        assert (folder / "installation_status.json").is_file()
    else:
        assert result.returncode == ExitCode.NO_TEMP_FOLDER, result
        assert not folder.exists()


def test_without_a_temporary_folder_the_window_installer_says_so(prefix, packaged, display):
    copy = prefix.drive_c / "TarnaSetup.exe"
    shutil.copyfile(packaged / "TarnaSetup.exe", copy)
    missing = prefix.windows_path(prefix.drive_c / "missing")
    run = prefix.start(*with_temp(prefix, missing, f'"{prefix.windows_path(copy)}"'),
                       env=display.env)
    box = display.wait_for_window("^Tarna Installer$", timeout=60)
    display.type_keys(box, "Return")
    assert prefix.finish(run, timeout=60) == ExitCode.NO_TEMP_FOLDER


def tracking_text_of_length(length):
    """Well-formed tracking data of |length| characters: a campaign source
    of a length no real one has."""
    # Base64 of the digest (64), the comma and {"utm":{"source":"..."}} (21).
    text = tracking_text({"utm": {"source": "x" * (length * 3 // 4 - 86)}})
    assert len(text) == length
    return text


@pytest.mark.parametrize("length,kept", [(40_000, False), (6_000, True)],
                         ids=["past-the-limit", "long-but-kept"])
def test_long_tracking_data_behind_the_installer(prefix, packaged, service, tmp_path, length,
                                                 kept):
    text = tracking_text_of_length(length)
    installer = with_tracking_payload(text, tmp_path / "setup.exe")
    package = packaged / "tarna_package"
    reply = json.dumps({"installer": url("http", "ok", "package", path=package),
                        "installer_checksum": sha256(package)})
    result = run_setup(prefix, url("http", "text", "service", hex=reply.encode().hex()),
                       installer=installer)
    assert result.returncode == 0, result
    wait_for_network_backends(prefix)
    assert (prefix.drive_c / NETWORK_DEFAULT_FOLDER / "installation_status.json").is_file()
    # The service is told the data only when it is kept.
    [asked] = request_accounts(service, "/text/service")
    told = asked["body"] and read_tracking_text(asked["body"]).get("utm", {}).get("source")
    assert bool(told) == kept, asked["body"][:100]
    logs = [text for _, text in prefix.installer_logs()]
    ignored = f"Tracking data of {length} characters ignored"
    assert any(ignored in log for log in logs) != kept
    # Every process logs its command line, the backend's with the switches
    # it works by, and no line holds more than an excerpt of outside text.
    lines = [line for log in logs for line in log.splitlines()]
    assert any("Command line:" in line and "--backend" in line and " --wait-for-package" in line
               for line in lines), [line for line in lines if "Command line:" in line]
    longest = max(lines, key=len)
    assert len(longest) < 2048, longest[:300]


def test_nothing_reaches_the_installers_standard_output(prefix, packaged):
    result = run_installer(prefix, packaged / "TarnaSetup.exe", "--launchtarna=0")
    assert result.returncode == 0, result
    assert result.stdout == "", result




def test_a_held_window_lock_gives_way_to_the_other_window(prefix, packaged, display, tmp_path):
    holder = mingw.build(stand_ins.MUTEX_HOLDER, tmp_path / "holder.exe", flags=["-municode"])
    copy = prefix.drive_c / "TarnaSetup.exe"
    shutil.copyfile(packaged / "TarnaSetup.exe", copy)
    with stand_ins.holding(prefix, holder, "Local\\Tarna/Installer/UI_lock"):
        returncode = prefix.finish(prefix.start(copy, env=display.env), timeout=60)
    assert returncode == ExitCode.ANOTHER_UI_RUNNING
    assert logged(prefix, "The installer UI mutex stayed held")
