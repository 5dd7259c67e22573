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
from harness import mingw, packaging, proc
from harness.packaging import SAMPLE_APP
from test_avro_stats import COLLECTOR, build_setting, decode
from test_installer_windows import install_browser, opened_address
from test_network_install import packaged, service, url  # noqa: F401

# The full installer takes the 32-bit package.
DEFAULT_FOLDER = "Program Files (x86)/Tarna"
NETWORK_DEFAULT_FOLDER = "Program Files/Tarna"
WINDOW_TIMEOUT = 60
RUN_TIMEOUT = 180
RESULT_ANOTHER_UI = 122
RESULT_NOT_FINISHED = 120

# Control ids of the installer window.
ACCEPT, OPTIONS, TRY_AGAIN, FULL_PACKAGE = 1003, 1001, 1005, 1004
UNINSTALL, BACK = 1006, 1013
IDYES, IDNO = 6, 7
AGREEMENT, STATUS_TEXT, TERMS_TEXT, PROGRESS_BAR, DELETE_DATA = 1008, 1011, 1012, 1025, 1030
LANGUAGE_BOX, INSTALL_FOR_BOX, PATH_BOX, PATH_ERROR = 1014, 1015, 1016, 1027
DEFAULT_BROWSER, IMPORT_DATA, SHARE_USAGE = 1022, 1023, 1024
CHANGE_FOLDER = 1018
# The edit field that a combo box makes for itself.
COMBO_EDIT = 1001
BN_CLICKED, CBN_SELCHANGE, CBN_EDITCHANGE = 0, 1, 5

# Reads and works the installer window from beside it: finds the top-level
# dialog that has a progress bar control, reports its controls, and sends the
# notifications that a click, a selection or typing would send.
_PROBE = r"""
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <richedit.h>

static HWND found;

static BOOL CALLBACK find_installer(HWND hwnd, LPARAM unused) {
  wchar_t name[16];
  if (GetClassNameW(hwnd, name, 16) && lstrcmpW(name, L"#32770") == 0 &&
      IsWindowVisible(hwnd) && GetDlgItem(hwnd, 1025)) {
    found = hwnd;
    return FALSE;
  }
  return TRUE;
}

static int wanted_id;
static HWND control;
static BOOL CALLBACK find_control(HWND hwnd, LPARAM unused) {
  if (GetDlgCtrlID(hwnd) == wanted_id) {
    control = hwnd;
    return FALSE;
  }
  return TRUE;
}

static HWND find(HWND top, int id) {
  wanted_id = id;
  control = NULL;
  EnumChildWindows(top, find_control, 0);
  return control;
}

// Posted, as the control itself would have it arrive: a handler that opens a
// message box does not hold the probe.
static void notify(HWND ctl, int code) {
  PostMessageW(GetParent(ctl), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(ctl), code), (LPARAM)ctl);
}

static HWND box;
static BOOL CALLBACK find_box(HWND hwnd, LPARAM unused) {
  wchar_t name[16];
  if (GetClassNameW(hwnd, name, 16) && lstrcmpW(name, L"#32770") == 0 &&
      IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) == found) {
    box = hwnd;
    return FALSE;
  }
  return TRUE;
}

int wmain(int argc, wchar_t** argv) {
  EnumWindows(find_installer, 0);
  if (!found) return 2;
  const wchar_t* verb = argv[1];
  if (lstrcmpW(verb, L"title") == 0) {
    wchar_t text[512];
    GetWindowTextW(found, text, 512);
    for (wchar_t* c = text; *c; ++c) printf("%04x", *c);
    printf("\n");
    return 0;
  }
  if (lstrcmpW(verb, L"focus") == 0) {
    GUITHREADINFO info = {sizeof(info)};
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(found, NULL), &info)) return 3;
    printf("%d\n", info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0);
    return 0;
  }
  if (lstrcmpW(verb, L"close") == 0) {
    PostMessageW(found, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box
    return 0;
  }
  if (lstrcmpW(verb, L"answer") == 0) {
    EnumWindows(find_box, 0);
    if (!box) return 3;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(_wtoi(argv[2]), BN_CLICKED), 0);
    return 0;
  }
  if (lstrcmpW(verb, L"ping") == 0) {
    DWORD_PTR result;
    return SendMessageTimeoutW(found, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, _wtoi(argv[2]), &result)
               ? 0 : 3;
  }
  HWND ctl = find(found, _wtoi(argv[2]));
  if (!ctl) return 4;
  if (lstrcmpW(verb, L"state") == 0) {
    wchar_t text[2048];
    SendMessageW(ctl, WM_GETTEXT, 2048, (LPARAM)text);
    RECT rect;
    GetWindowRect(ctl, &rect);
    printf("%d %d %d %ld %ld %ld %ld %d ", IsWindowVisible(ctl) ? 1 : 0,
           IsWindowEnabled(ctl) ? 1 : 0, (int)SendMessageW(ctl, BM_GETCHECK, 0, 0), rect.left,
           rect.top, rect.right, rect.bottom, (int)SendMessageW(ctl, CB_GETCURSEL, 0, 0));
    for (wchar_t* c = text; *c; ++c) printf("%04x", *c);
    printf("\n");
    return 0;
  }
  if (lstrcmpW(verb, L"linkpoint") == 0) {
    // The screen point of the first character of |argv[3]| in a rich edit.
    wchar_t text[2048];
    SendMessageW(ctl, WM_GETTEXT, 2048, (LPARAM)text);
    const wchar_t* at = wcsstr(text, argv[3]);
    if (!at) return 3;
    LRESULT packed = SendMessageW(ctl, EM_POSFROMCHAR, (WPARAM)(at - text + 1), 0);
    POINT point = {(short)LOWORD(packed) + 2, (short)HIWORD(packed) + 6};
    ClientToScreen(ctl, &point);
    printf("%ld %ld\n", point.x, point.y);
    return 0;
  }
  if (lstrcmpW(verb, L"click") == 0) {
    notify(ctl, BN_CLICKED);
  } else if (lstrcmpW(verb, L"check") == 0) {
    SendMessageW(ctl, BM_SETCHECK, _wtoi(argv[3]) ? BST_CHECKED : BST_UNCHECKED, 0);
    notify(ctl, BN_CLICKED);
  } else if (lstrcmpW(verb, L"select") == 0) {
    SendMessageW(ctl, CB_SETCURSEL, _wtoi(argv[3]), 0);
    notify(ctl, CBN_SELCHANGE);
  } else if (lstrcmpW(verb, L"type") == 0) {
    SendMessageW(ctl, CB_SETCURSEL, (WPARAM)-1, 0);
    SendMessageW(ctl, WM_SETTEXT, 0, (LPARAM)argv[3]);
    notify(ctl, CBN_EDITCHANGE);
  } else {
    return 5;
  }
  return 0;
}
"""


class Control:
    def __init__(self, line):
        fields = line.split(" ")
        self.visible, self.enabled = fields[0] == "1", fields[1] == "1"
        self.checked = fields[2] == "1"
        self.rect = tuple(int(value) for value in fields[3:7])
        self.selection = int(fields[7])
        hex_text = fields[8] if len(fields) > 8 else ""
        self.text = bytes.fromhex(hex_text).decode("utf-16-be") if hex_text else ""

    def __repr__(self):
        return f"Control(visible={self.visible}, enabled={self.enabled}, text={self.text!r})"


class Window:
    """The installer window of one run, seen from beside it."""

    def __init__(self, prefix, display, probe, process):
        self.prefix, self.display, self.probe, self.process = prefix, display, probe, process

    def _probe(self, *args):
        return self.prefix.run(self.probe, *map(str, args), env=self.display.env, timeout=30)

    def control(self, control_id):
        result = self._probe("state", control_id)
        assert result.returncode == 0, str(result)
        return Control(result.stdout.strip())

    def title(self):
        result = self._probe("title")
        assert result.returncode == 0, str(result)
        return bytes.fromhex(result.stdout.strip()).decode("utf-16-be")

    def responds_within(self, milliseconds):
        return self._probe("ping", milliseconds).returncode == 0

    def click(self, control_id):
        assert self._probe("click", control_id).returncode == 0

    def focused(self):
        result = self._probe("focus")
        assert result.returncode == 0, str(result)
        return int(result.stdout.strip())

    def close(self):
        assert self._probe("close").returncode == 0

    def answer_box(self, button):
        """Presses |button| of the message box that the window shows."""
        self.wait_until(lambda: self._probe("answer", button).returncode == 0, "message box")

    def click_link(self, control_id, text):
        result = self._probe("linkpoint", control_id, text)
        assert result.returncode == 0, str(result)
        x, y = result.stdout.split()
        self.display.xdotool("mousemove", "--sync", x, y, "click", "1")

    def check(self, control_id, checked):
        assert self._probe("check", control_id, int(checked)).returncode == 0

    def select(self, control_id, index):
        assert self._probe("select", control_id, index).returncode == 0

    def type_path(self, text):
        assert self._probe("type", PATH_BOX, text).returncode == 0

    def wait_until(self, predicate, what, timeout=WINDOW_TIMEOUT):
        proc.wait_for(predicate, timeout=timeout, interval=0.3, what=what)

    def wait_for_page(self, page, timeout=WINDOW_TIMEOUT):
        self.wait_until(lambda: self.page() == page, f"page {page}", timeout)

    def page(self):
        """Which page the window shows, told by the controls only it has."""
        if self.control(PROGRESS_BAR).visible:
            return "progress"
        if self.control(TRY_AGAIN).visible:
            return "error"
        if self.control(TERMS_TEXT).visible:
            return "terms"
        if self.control(PATH_BOX).visible:
            return "options"
        if self.control(OPTIONS).visible:
            return "welcome"
        if self.control(UNINSTALL).visible:
            return "uninstall"
        return None

    def finish(self, timeout=RUN_TIMEOUT):
        return self.prefix.finish(self.process, timeout=timeout)


@pytest.fixture(scope="module")
def full_installer(tmp_path_factory):
    out = tmp_path_factory.mktemp("ui_package")
    return packaging.make_package(SAMPLE_APP, out) / "TarnaSetup.exe"


@pytest.fixture
def probe(prefix):
    return mingw.build(_PROBE, prefix.drive_c / "uiprobe.exe", flags=["-municode"])


@pytest.fixture
def open_installer(prefix, display, probe, full_installer):
    """Starts the full installer (or |installer|) with |switches| and
    returns its window once it shows."""
    # The first program of a prefix that asks for the desktop makes it: on
    # the display, or later windows stay off it. The probe asks (and finds no
    # installer yet), so the desktop is up before the installer needs it.
    prefix.run(probe, "title", env=display.env)

    def start(*switches, installer=None):
        if installer is None:
            installer = prefix.drive_c / "TarnaSetup.exe"
            installer.write_bytes(full_installer.read_bytes())
        process = prefix.start(installer, *switches, env=display.env)
        window = Window(prefix, display, probe, process)
        window.wait_until(lambda: window._probe("title").returncode == 0, "installer window")
        return window

    return start


def installed(prefix, folder=DEFAULT_FOLDER):
    return (prefix.drive_c / folder / "installation_status.json").is_file()


def wait_for_backends(prefix):
    def done():
        logs = [text for _, text in prefix.installer_logs() if "--backend" in text.split("\n")[1]]
        return all("Installer backend exiting" in text for text in logs)
    proc.wait_for(done, timeout=RUN_TIMEOUT, what="backends ended")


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


def network_reply(packaged, plan="ok"):  # noqa: F811
    package = packaged / "tarna_package"
    return json.dumps({
        "installer": url("http", plan, "package", path=package),
        "installer_checksum": hashlib.sha256(package.read_bytes()).hexdigest(),
    })


def network_installer(prefix):
    setup = prefix.drive_c / "setup.exe"
    setup.write_bytes(harness.SETUP_EXE.read_bytes())
    return setup


def test_failed_download_shows_the_error_page_and_try_again_installs(  # noqa: F811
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


def test_a_second_failure_offers_the_full_installer_in_the_browser(  # noqa: F811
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
    assert window.finish() == 119  # the download's failure
    proc.wait_for(lambda: opened_address(prefix), timeout=WINDOW_TIMEOUT, what="browser started")
    assert opened_address(prefix) == (
        "http://www.tarna.example/download/get/?partner=www&opsys=Windows&utm_source=netinstaller")


def test_window_answers_during_a_download_and_quitting_rolls_back(  # noqa: F811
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
    assert window.finish() == RESULT_NOT_FINISHED
    wait_for_backends(prefix)
    assert not folder.exists(), "the cancelled installation left its folder"
    assert "Installation was interrupted" in logs(prefix)


def version_folder(prefix, folder=DEFAULT_FOLDER):
    status = json.loads((prefix.drive_c / folder / "installation_status.json").read_text())
    return prefix.drive_c / folder / status["_subfolder"]


def test_uninstall_page_offers_to_delete_the_data_and_uninstalls(prefix, display,
                                                                  open_installer,
                                                                  full_installer):
    installer = prefix.drive_c / "TarnaSetup.exe"
    installer.write_bytes(full_installer.read_bytes())
    # On the display as well: a process without it would make the prefix a
    # desktop on which no later window can be shown.
    result = prefix.run(installer, "--silent", "--launchtarna=0", timeout=RUN_TIMEOUT,
                        env=display.env)
    assert result.returncode == 0, str(result)
    wait_for_backends(prefix)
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
    assert prefix.run(second, timeout=RUN_TIMEOUT).returncode == RESULT_ANOTHER_UI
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
