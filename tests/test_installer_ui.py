"""Interactive installations: the installer window on a virtual display,
driven with the keyboard and, where a person would click, with the clicks
the window's controls would send. What the window shows is read back from
its controls; what the run did is read from the machine, the logs and the
statistics the collector receives."""

import hashlib
import json
import subprocess
import sys
import time

import pytest

import harness
from harness import proc
from harness.installation import DEFAULT_FOLDER
from harness.installer_window import (
    ACCEPT, AGREEMENT, BACK, CHANGE_FOLDER, COMBO_EDIT, DELETE_DATA, FULL_PACKAGE, IDNO, IDYES,
    IMPORT_DATA, INSTALL_FOR_BOX, LANGUAGE_BOX, OPTIONS, PATH_BOX, PATH_ERROR, RUN_TIMEOUT,
    SHARE_USAGE, STATUS_TEXT, TERMS_TEXT, TRY_AGAIN, UNINSTALL, WINDOW_TIMEOUT,
    install_silently_on_display, version_folder, wait_for_backends)
from harness.results import ExitCode
from harness.servers import NETWORK_DEFAULT_FOLDER, url
from harness.stand_ins import install_browser, opened_address
from harness.stats import COLLECTOR, build_setting, decode

def installed(prefix, folder=DEFAULT_FOLDER):
    return (prefix.drive_c / folder / "installation_status.json").is_file()


def logs(prefix):
    return "".join(text for _, text in prefix.installer_logs())


def browser_window(display):
    return display.wait_for_window("^Tarna$", timeout=WINDOW_TIMEOUT)


def close_browser(prefix, folder=DEFAULT_FOLDER):
    prefix.run(prefix.drive_c / folder / "tarna.exe", "--quit", timeout=60)


def test_accept_installs_through_the_progress_page_and_starts_the_browser(prefix, display,
                                                                          open_installer,
                                                                          tmp_path):
    window = open_installer()
    assert window.page() == "welcome"
    accept = window.control(ACCEPT)
    assert accept.visible and accept.enabled and accept.text == "Accept and Install"
    assert "Terms of Service" in window.control(AGREEMENT).text
    display.screenshot(tmp_path / "welcome.png")

    window.click(ACCEPT)
    window.wait_for_page("progress")
    assert not window.control(ACCEPT).visible
    assert window.finish() == 0
    assert installed(prefix)
    browser_window(display)
    assert "Displaying error" not in logs(prefix)
    close_browser(prefix)


def backend_command_lines(prefix):
    return [line for _, text in prefix.installer_logs() for line in text.splitlines()
            if "Command line: " in line and "--backend" in line]


def test_terms_link_and_back_lead_between_the_pages(open_installer):
    window = open_installer()
    assert window.page() == "welcome"
    assert not window.control(BACK).visible
    window.click_link(AGREEMENT, "Terms of Service")
    window.wait_for_page("terms")
    assert window.control(BACK).visible and window.control(ACCEPT).visible
    window.click(BACK)
    window.wait_for_page("welcome")
    window.click(OPTIONS)
    window.wait_for_page("options")
    window.click(BACK)
    window.wait_for_page("welcome")


def test_chosen_folder_mode_and_choices_reach_the_installation(prefix, open_installer):
    window = open_installer()
    window.click(OPTIONS)
    window.wait_for_page("options")
    assert window.control(INSTALL_FOR_BOX).selection == 0  # all users
    window.select(INSTALL_FOR_BOX, 1)  # the current user
    window.wait_until(lambda: "Program Files" not in window.control(PATH_BOX).text,
                      "the current user's folder")
    window.type_path(r"C:\Chosen\Tarna")
    window.wait_until(lambda: window.control(PATH_BOX).text == r"C:\Chosen\Tarna", "typed path")
    window.check(SHARE_USAGE, False)
    window.check(IMPORT_DATA, True)
    window.wait_until(lambda: window.control(ACCEPT).enabled, "Accept enabled")
    window.click(ACCEPT)
    assert window.finish() == 0
    wait_for_backends(prefix)

    assert installed(prefix, "Chosen/Tarna")
    assert not (prefix.drive_c / DEFAULT_FOLDER).exists()
    (backend, *_) = backend_command_lines(prefix)
    for switch in (r"--installfolder=C:\Chosen\Tarna", "--allusers=0", "--enable-stats=0",
                   "--enable-installer-stats=0", "--import-browser-data=1"):
        assert switch in backend, backend
    close_browser(prefix, "Chosen/Tarna")


def language_index(tag):
    tags = [line.strip() for line in (harness.ROOT / "host" / "strings" / "languages.txt")
            .read_text(encoding="utf-8").splitlines() if line.strip() and not line.startswith("#")]
    return tags.index(tag)


def test_another_language_relabels_the_window_at_once(open_installer, display):
    window = open_installer()
    assert window.title() == "Tarna Installer"
    window.click(OPTIONS)
    window.wait_for_page("options")
    window.select(LANGUAGE_BOX, language_index("de"))
    window.wait_until(lambda: window.title() == "Tarna-Installationsprogramm", "German title")
    assert window.control(ACCEPT).text == "Akzeptieren und installieren"
    assert "Nutzungsbedingungen" in window.control(AGREEMENT).text
    display.wait_for_window("Tarna-Installationsprogramm")


def red_pixels(display, rect, path):
    """How many clearly red pixels the screen shows inside |rect|."""
    display.screenshot(path)
    left, top, right, bottom = rect
    result = subprocess.run(
        ["convert", str(path), "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
         "+repage", "-fx", "(r>0.7 && g<0.3 && b<0.3) ? 1 : 0", "-format", "%[fx:mean*w*h]",
         "info:"], capture_output=True, text=True, timeout=60, check=True)
    return float(result.stdout)


def crop_difference(first, second, rect):
    """How many pixels of |rect| differ clearly between two screenshots."""
    left, top, right, bottom = rect
    crop = f"{right - left}x{bottom - top}+{left}+{top}"
    result = subprocess.run(
        ["compare", "-metric", "AE", "-fuzz", "20%", "(", str(first), "-crop", crop, "+repage",
         ")", "(", str(second), "-crop", crop, "+repage", ")", "null:"],
        capture_output=True, text=True, timeout=60)
    assert result.returncode in (0, 1), result.stderr
    return float(result.stderr.split()[0])


def test_a_folder_typed_key_by_key_is_shown_as_typed_and_enter_installs_there(
        prefix, display, open_installer, tmp_path):
    typed = r"C:\Typed Here"
    window = open_installer()
    window.click(OPTIONS)
    window.wait_for_page("options")
    xid = display.wait_for_window("Tarna Installer")
    left, top, right, bottom = window.control(PATH_BOX).rect
    # Into the edit field with the mouse, away from the drop-down button;
    # what it holds is selected and typed over.
    display.xdotool("mousemove", "--sync", left + 20, (top + bottom) // 2, "click", "1")
    window.wait_until(lambda: window.focused() == COMBO_EDIT, "the path box focused")
    display.type_keys(xid, "End", "shift+Home", "BackSpace")
    window.wait_until(lambda: window.control(PATH_BOX).text == "", "path box emptied")
    display.xdotool("type", "--delay", "150", typed)
    window.wait_until(lambda: window.control(PATH_BOX).text == typed, "typed path")
    window.wait_until(lambda: window.control(ACCEPT).enabled, "Accept enabled")

    # What the screen shows is the text as typed: the same picture as the
    # box given that text at once, once the focus (and the caret) moved on.
    display.type_keys(xid, "Tab")
    window.wait_until(lambda: window.focused() == CHANGE_FOLDER, "focus on Change")
    as_typed, as_set = tmp_path / "typed.png", tmp_path / "set.png"
    display.screenshot(as_typed)
    window.type_path(typed)
    time.sleep(1)
    display.screenshot(as_set)
    box = (left + 2, top + 2, right - 24, bottom - 2)
    assert crop_difference(as_typed, as_set, box) < 10

    display.type_keys(xid, "shift+Tab", "Return")
    assert window.finish() == 0
    wait_for_backends(prefix)
    assert installed(prefix, "Typed Here")
    close_browser(prefix, "Typed Here")


def test_invalid_folder_shows_in_red_and_disables_accept(open_installer, display, tmp_path):
    window = open_installer()
    window.click(OPTIONS)
    window.wait_for_page("options")
    window.type_path("C:\\bad|folder")
    window.wait_until(lambda: window.control(PATH_ERROR).visible, "path error shown")
    error = window.control(PATH_ERROR)
    assert error.text == "The install path is invalid"
    assert not window.control(ACCEPT).enabled
    assert red_pixels(display, error.rect, tmp_path / "invalid.png") > 20

    window.type_path(r"C:\Good\Tarna")
    window.wait_until(lambda: window.control(ACCEPT).enabled, "Accept enabled again")
    assert not window.control(PATH_ERROR).visible


def network_reply(packaged, plan="ok"):
    package = packaged / "tarna_package"
    return json.dumps({
        "installer": url("http", plan, "package", path=package),
        "installer_checksum": hashlib.sha256(package.read_bytes()).hexdigest(),
    })


def network_installer(prefix):
    setup = prefix.drive_c / "setup.exe"
    setup.write_bytes(harness.SETUP_EXE.read_bytes())
    return setup


def test_failed_download_shows_the_error_page_and_try_again_installs(
        prefix, open_installer, packaged, service):
    # The service has nothing for the first three requests, which is all the
    # fetcher tries before it gives up.
    service_url = url("http", "s204+s204+s204+text", "service",
                      hex=network_reply(packaged).encode().hex())
    window = open_installer(f"--internal-package-server={service_url}",
                            installer=network_installer(prefix))
    window.click(ACCEPT)
    window.wait_for_page("error", timeout=RUN_TIMEOUT)
    assert window.control(TRY_AGAIN).visible
    assert not window.control(FULL_PACKAGE).visible, "the first error offers the full installer"
    assert window.control(STATUS_TEXT).text == "Failed to download Tarna."
    assert not installed(prefix, NETWORK_DEFAULT_FOLDER)

    window.click(TRY_AGAIN)
    assert window.finish() == 0
    wait_for_backends(prefix)
    assert installed(prefix, NETWORK_DEFAULT_FOLDER)
    close_browser(prefix, NETWORK_DEFAULT_FOLDER)


def test_try_again_while_the_first_attempts_backend_still_holds_its_event(
        prefix, open_installer, packaged, service):
    """The first attempt's interruption event, which its failure signalled,
    is still held (by a backend of that attempt that has not yet ended, as
    it may be when the user is quick): Try Again uses it, cleared, and
    installs."""
    service_url = url("http", "s204+s204+s204+text", "service",
                      hex=network_reply(packaged).encode().hex())
    release = prefix.drive_c / "release holder"
    holder = prefix.start(harness.UNITTESTS_EXE, env={
        "UNITTEST_CHILD_MAIN": "HoldInterruptionEvent",
        "TARNA_TEST_INSTALL_FOLDER": prefix.windows_path(prefix.drive_c / NETWORK_DEFAULT_FOLDER),
        "TARNA_TEST_RELEASE_FILE": prefix.windows_path(release)})
    try:
        window = open_installer(f"--internal-package-server={service_url}",
                                installer=network_installer(prefix))
        window.click(ACCEPT)
        window.wait_for_page("error", timeout=RUN_TIMEOUT)
        assert b"holding" in (prefix.path / "started.log").read_bytes(), "the event was not held"
        window.click(TRY_AGAIN)
        assert window.finish() == 0
        wait_for_backends(prefix)
        assert installed(prefix, NETWORK_DEFAULT_FOLDER)
        assert "Could not create installation interruption event" not in logs(prefix)
        close_browser(prefix, NETWORK_DEFAULT_FOLDER)
    finally:
        release.write_text("")
    assert prefix.finish(holder) == 0


def test_a_second_failure_offers_the_full_installer_in_the_browser(
        prefix, display, open_installer, packaged, service):
    install_browser(prefix, display, ("http",))
    service_url = url("http", "s204", "service", hex=network_reply(packaged).encode().hex())
    window = open_installer(f"--internal-package-server={service_url}",
                            installer=network_installer(prefix))
    window.click(ACCEPT)
    window.wait_for_page("error", timeout=RUN_TIMEOUT)
    assert not window.control(FULL_PACKAGE).visible
    window.click(TRY_AGAIN)
    window.wait_until(lambda: window.control(FULL_PACKAGE).visible, "full installer offered",
                      timeout=RUN_TIMEOUT)
    assert window.page() == "error"

    window.click(FULL_PACKAGE)
    assert window.finish() == ExitCode.PACKAGE_FETCH_FAILED
    proc.wait_for(lambda: opened_address(prefix), timeout=WINDOW_TIMEOUT, what="browser started")
    assert opened_address(prefix) == (
        "http://www.tarna.example/download/get/?partner=www&opsys=Windows&utm_source=netinstaller")


def test_window_answers_during_a_download_and_quitting_rolls_back(
        prefix, open_installer, packaged, service):
    service_url = url("http", "text", "service",
                      hex=network_reply(packaged, plan="slow").encode().hex())
    window = open_installer(f"--internal-package-server={service_url}",
                            installer=network_installer(prefix))
    window.click(ACCEPT)
    window.wait_for_page("progress")
    folder = prefix.drive_c / NETWORK_DEFAULT_FOLDER
    window.wait_until(folder.is_dir, "the backend made the folder")
    for _ in range(5):
        started = time.monotonic()
        assert window.responds_within(1000), "the window hangs during the download"
        assert time.monotonic() - started < 10

    window.close()
    window.answer_box(IDNO)
    time.sleep(1)
    assert window.page() == "progress", "quit without the user's yes"
    window.close()
    window.answer_box(IDYES)
    assert window.finish() == ExitCode.NOT_FINISHED
    wait_for_backends(prefix)
    assert not folder.exists(), "the cancelled installation left its folder"
    assert "Installation was interrupted" in logs(prefix)


def test_uninstall_page_offers_to_delete_the_data_and_uninstalls(prefix, display,
                                                                  open_installer,
                                                                  full_installer):
    install_silently_on_display(prefix, display, full_installer)
    # The survey an uninstallation opens goes to the stand-in browser.
    install_browser(prefix, display, ("http", "https"))

    window = open_installer("--uninstall", installer=version_folder(prefix) / "setup.exe")
    assert window.page() == "uninstall"
    delete_data = window.control(DELETE_DATA)
    assert delete_data.visible and not delete_data.checked
    assert not window.control(BACK).visible
    window.check(DELETE_DATA, True)
    window.click(UNINSTALL)
    assert window.finish() == 0
    wait_for_backends(prefix)
    assert not installed(prefix)
    assert any("--deleteuserprofile=1" in line for line in backend_command_lines(prefix))


def test_runimmediately_installs_without_a_click(prefix, display, full_installer):
    installer = prefix.drive_c / "TarnaSetup.exe"
    installer.write_bytes(full_installer.read_bytes())
    running = prefix.start(installer, "--runimmediately", env=display.env)
    assert prefix.finish(running, timeout=RUN_TIMEOUT) == 0
    wait_for_backends(prefix)
    assert installed(prefix)
    close_browser(prefix)


def test_a_second_window_of_the_logon_ends_with_122(prefix, open_installer, full_installer):
    window = open_installer()
    second = prefix.drive_c / "Second.exe"
    second.write_bytes(full_installer.read_bytes())
    assert prefix.run(second, timeout=RUN_TIMEOUT).returncode == ExitCode.ANOTHER_UI_RUNNING
    assert "Another instance of the installer UI is running" in logs(prefix)
    assert window.page() == "welcome", "the first window went"


def test_tab_moves_the_focus_and_enter_accepts(prefix, display, open_installer):
    window = open_installer()
    window.wait_until(lambda: window.focused() == ACCEPT, "Accept focused")
    xid = display.wait_for_window("Tarna Installer")
    display.type_keys(xid, "Tab")
    window.wait_until(lambda: window.focused() != ACCEPT, "focus moved on")
    display.type_keys(xid, "shift+Tab")
    window.wait_until(lambda: window.focused() == ACCEPT, "focus back on Accept")
    display.type_keys(xid, "Return")
    assert window.finish() == 0
    wait_for_backends(prefix)
    assert installed(prefix)
    close_browser(prefix)


def test_the_terms_link_is_a_tab_stop_that_enter_opens_at_the_top(display, open_installer,
                                                                    tmp_path):
    window = open_installer()
    window.wait_until(lambda: window.focused() == ACCEPT, "Accept focused")
    xid = display.wait_for_window("Tarna Installer")
    reached = []
    for _ in range(3):
        display.type_keys(xid, "Tab")
        window.wait_until(lambda: window.focused() not in reached[-1:], "focus moved on")
        reached.append(window.focused())
    assert reached == [AGREEMENT, OPTIONS, ACCEPT]
    display.type_keys(xid, "shift+Tab", "shift+Tab")
    window.wait_until(lambda: window.focused() == AGREEMENT, "the link focused")
    display.screenshot(tmp_path / "link_focused.png")
    display.type_keys(xid, "Return")
    window.wait_for_page("terms")
    display.screenshot(tmp_path / "terms.png")
    assert window.first_visible_line(TERMS_TEXT) == 0
    # Read by keyboard from the top too.
    window.wait_until(lambda: window.focused() == ACCEPT, "Accept focused on the terms page")
    display.type_keys(xid, "shift+Tab")
    window.wait_until(lambda: window.focused() == TERMS_TEXT, "the terms focused")
    assert window.first_visible_line(TERMS_TEXT) == 0
    display.screenshot(tmp_path / "terms_focused.png")
    display.type_keys(xid, "Tab")
    window.wait_until(lambda: window.focused() == ACCEPT, "out of the terms by Tab")


def test_page_changes_reach_the_collector(prefix, open_installer):
    collector, _ = prefix.netns.start_server(
        [sys.executable, COLLECTOR, "--header", build_setting("kStatsRequestHeaderName"),
         "--timeout", RUN_TIMEOUT])
    window = open_installer("--test-avro-srv")
    window.click(OPTIONS)
    window.wait_for_page("options")
    window.click(BACK)
    window.wait_for_page("welcome")
    window.click(ACCEPT)
    assert window.finish() == 0
    wait_for_backends(prefix)
    close_browser(prefix)

    time.sleep(5)
    posts = [json.loads(line) for line in list(collector.output) if line.startswith(b"{")]
    events = [decode(bytes.fromhex(p["body"]))["installer_event"]
              for p in posts if "body" in p and p["status"] == 201]
    pages = [(e["page_transitions"]["page_type"], e["page_transitions"]["navigation_action"])
             for e in events if e["event_type"] == "page_transition"]
    # Each names the page shown and what led to it; the last one is the
    # window's closing.
    assert pages == [(0, None), (3, "OPTIONS"), (0, "BACK"), (4, "ACCEPT"), (-1, None)], pages
    names = [e["event_type"] for e in events]
    assert names.index("settings_accepted") < names.index("controller_quitting"), names


@pytest.mark.parametrize("language,named_button", [
    ("en", '"Get full installer"'),
    ("ru", "«Скачать полный установщик»"),
    ("ja", "「完全版インストーラーを入手」"),  # the access key follows in brackets
])
def test_windows_before_7_is_refused_with_the_full_installer_offered(prefix, display,
                                                                    open_installer, language,
                                                                    named_button):
    # On the display, as every program of the prefix before a window.
    assert prefix.run("winecfg", "-v", "vista", env=display.env).returncode == 0
    window = open_installer(f"--language={language}")
    window.click(ACCEPT)
    window.wait_for_page("error")
    # The message names the button as it reads, without its access key.
    message = window.control(STATUS_TEXT).text
    assert named_button in message and "&" not in message, message
    assert window.control(FULL_PACKAGE).visible
    assert not backend_command_lines(prefix), "a backend ran on Windows Vista"
