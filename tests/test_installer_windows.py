"""The installer's windows, shown on a virtual display and driven with the
keyboard as a person would."""

import pefile
import pytest

import harness
from harness import proc
from harness.results import ExitCode
from harness.stand_ins import install_browser, opened_address

HOMEPAGE = "https://www.tarna.example/"
WINDOW_TIMEOUT = 60

def corrupted_installer(path):
    image = pefile.PE(str(harness.SETUP_EXE))
    security = image.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    # A certificate table said to lie past the end of the file.
    security.VirtualAddress = len(image.__data__) + 4096
    security.Size = 64
    image.write(str(path))
    return path


@pytest.mark.parametrize("keys,opens_homepage", [
    (["Return"], True),          # "Go!" is the default button
    (["Tab", "Return"], False),  # Cancel
    (["shift+Tab", "Return"], True),  # the link in the text, before the buttons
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
    assert prefix.finish(running) == ExitCode.CORRUPTED_PAYLOAD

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
    assert prefix.finish(running) == ExitCode.CORRUPTED_PAYLOAD
