"""The installer's windows, shown on a virtual display and driven with the
keyboard as a person would."""

import pefile
import pytest

import harness
from harness import mingw, proc

RESULT_CORRUPTED_PAYLOAD = 118
HOMEPAGE = "https://www.tarna.example/"
WINDOW_TIMEOUT = 60

# Stands in for the web browser: writes the address it was asked to open.
_BROWSER = r"""
#include <windows.h>
int wmain(int argc, wchar_t** argv) {
  HANDLE file = CreateFileW(L"C:\\opened.txt", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  DWORD written;
  if (argc > 1) WriteFile(file, argv[1], lstrlenW(argv[1]) * 2, &written, NULL);
  CloseHandle(file);
  return 0;
}
"""


def corrupted_installer(path):
    image = pefile.PE(str(harness.SETUP_EXE))
    security = image.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    # A certificate table said to lie past the end of the file.
    security.VirtualAddress = len(image.__data__) + 4096
    security.Size = 64
    image.write(str(path))
    return path


def install_browser(prefix, display, schemes=("https",)):
    """Makes the stand-in browser the handler of |schemes|."""
    mingw.build(_BROWSER, prefix.drive_c / "browser.exe", flags=["-municode"])
    for scheme in schemes:
        # On the display too: the first program of a prefix makes its
        # desktop, and one made without the display would keep every later
        # window off it.
        result = prefix.run("reg", "add", rf"HKCR\{scheme}\shell\open\command", "/ve", "/d",
                            r'"C:\browser.exe" "%1"', "/f", env=display.env)
        assert result.returncode == 0, str(result)


def opened_address(prefix):
    opened = prefix.drive_c / "opened.txt"
    return opened.read_bytes().decode("utf-16-le") if opened.exists() else None


@pytest.mark.parametrize("keys,opens_homepage", [
    (["Return"], True),          # "Go!" is the default button
    (["Tab", "Return"], False),  # Cancel
    (["Escape"], False),
])
def test_corrupted_installer_box_answers_and_ends_with_118(prefix, display, tmp_path, keys,
                                                           opens_homepage):
    install_browser(prefix, display)
    installer = corrupted_installer(prefix.drive_c / "Corrupted.exe")

    running = prefix.start(installer, env=display.env)
    window = display.wait_for_window("Tarna installer", timeout=WINDOW_TIMEOUT)
    display.screenshot(tmp_path / "box.png")
    display.type_keys(window, *keys)
    assert prefix.finish(running) == RESULT_CORRUPTED_PAYLOAD

    if opens_homepage:
        proc.wait_for(lambda: opened_address(prefix), timeout=WINDOW_TIMEOUT, what="home page")
        assert opened_address(prefix) == HOMEPAGE
    else:
        assert opened_address(prefix) is None
    logs = "".join(text for _, text in prefix.installer_logs())
    assert "Destroying custom message box" in logs


def test_corrupted_installer_box_speaks_the_chosen_language(prefix, display):
    installer = corrupted_installer(prefix.drive_c / "Corrupted.exe")
    running = prefix.start(installer, "--language=de", env=display.env)
    window = display.wait_for_window("Tarna-Installationsprogramm", timeout=WINDOW_TIMEOUT)
    display.type_keys(window, "Escape")
    assert prefix.finish(running) == RESULT_CORRUPTED_PAYLOAD
