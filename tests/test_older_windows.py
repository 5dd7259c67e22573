"""The installer on Windows older than 7, with Wine reporting XP or Vista: it
says that it does not support the system (a silent run ends with result 1,
the window offers the installer for it) and installs nothing.

Wine's libraries export every function whatever version they report, so a
library that imports a function those systems lack still loads here; that
it would load on them is what test_binaries.py checks."""

import pytest

from harness import proc
from harness.installation import DEFAULT_FOLDER
from harness.installer_window import FULL_PACKAGE, STATUS_TEXT, TRY_AGAIN, WINDOW_TIMEOUT
from harness.results import ExitCode
from harness.stand_ins import install_browser, opened_address

VERSIONS = ["winxp64", "vista"]
REFUSAL = "This version of Tarna doesn't support windows versions prior to Windows 7"
# The window's message, with the button it names.
INCOMPATIBLE = ('This version of Tarna is not compatible with your operating system. '
                'Please click "Get full installer" to obtain the correct Tarna version.')


@pytest.mark.parametrize("windows", VERSIONS)
def test_a_silent_run_refuses_the_system_and_installs_nothing(prefix, full_installer, windows):
    prefix.set_windows_version(windows)
    installer = prefix.drive_c / "TarnaSetup.exe"
    installer.write_bytes(full_installer.read_bytes())
    result = prefix.run(installer, "--silent", "--launchtarna=0")
    assert result.returncode == ExitCode.FAILED, str(result)
    assert any(REFUSAL in text for _, text in prefix.installer_logs())
    assert not (prefix.drive_c / DEFAULT_FOLDER).exists()


@pytest.mark.parametrize("windows", VERSIONS)
def test_the_window_offers_the_installer_for_older_windows(prefix, display, open_installer,
                                                          windows):
    assert prefix.run("winecfg", "-v", windows, env=display.env).returncode == 0
    install_browser(prefix, display, ("http",))
    window = open_installer()
    xid = display.wait_for_window("Tarna Installer")
    display.type_keys(xid, "Return")  # Accept, the welcome page's default button.
    window.wait_for_page("error")
    assert window.control(STATUS_TEXT).text == INCOMPATIBLE
    assert window.control(FULL_PACKAGE).visible and window.control(TRY_AGAIN).visible

    # The user leaves for the other installer: this run installed nothing
    # and was not finished.
    display.type_keys(xid, "alt+f")  # "Get &full installer"
    assert window.finish() == ExitCode.NOT_FINISHED
    proc.wait_for(lambda: opened_address(prefix), timeout=WINDOW_TIMEOUT, what="browser started")
    assert opened_address(prefix).startswith("http://www.tarna.example/download/")
    assert not (prefix.drive_c / DEFAULT_FOLDER).exists()
