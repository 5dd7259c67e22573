"""The installer window of a run, read and worked from beside it on a
virtual display: its pages, its controls and their states, and the
notifications a click, a selection or typing would send."""

import json

from . import installation, mingw, proc
from .installation import DEFAULT_FOLDER

WINDOW_TIMEOUT = 60
RUN_TIMEOUT = 180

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

# For programs that look at the installer window from beside it: EnumWindows
# with find_installer leaves in |found| the visible top-level dialog that has
# a progress bar control.
FIND_INSTALLER_WINDOW = r"""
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
"""

# Reads and works the installer window from beside it: reports its controls,
# and sends the notifications that a click, a selection or typing would send.
_PROBE = r"""
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <richedit.h>
""" + FIND_INSTALLER_WINDOW + r"""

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
  if (lstrcmpW(verb, L"firstline") == 0) {
    printf("%d\n", (int)SendMessageW(ctl, EM_GETFIRSTVISIBLELINE, 0, 0));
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

    def first_visible_line(self, control_id):
        """The line that an edit control shows at its top."""
        result = self._probe("firstline", control_id)
        assert result.returncode == 0, str(result)
        return int(result.stdout.strip())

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


def build_probe(prefix):
    return mingw.build(_PROBE, prefix.drive_c / "uiprobe.exe", flags=["-municode"])


def installer_opener(prefix, display, probe, full_installer):
    """A function that starts the full installer (or |installer|) with
    |switches| and returns its window once it shows."""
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


def install_silently_on_display(prefix, display, full_installer):
    """Installs the full installer without its window, on the display as
    well: a process without it would make the prefix a desktop on which no
    later window can be shown. Returns the copy that ran."""
    installer = prefix.drive_c / "TarnaSetup.exe"
    installer.write_bytes(full_installer.read_bytes())
    result = prefix.run(installer, "--silent", "--launchtarna=0", timeout=RUN_TIMEOUT,
                        env=display.env)
    assert result.returncode == 0, str(result)
    wait_for_backends(prefix)
    return installer


def version_folder(prefix, folder=DEFAULT_FOLDER):
    status = json.loads((prefix.drive_c / folder / "installation_status.json").read_text())
    return prefix.drive_c / folder / status["_subfolder"]


def wait_for_backends(prefix):
    installation.wait_for_backends(prefix, timeout=RUN_TIMEOUT)
