"""The installer window in languages of different scripts and at two display
scales: every page shows the texts of its language, and no text is wider or
taller than the control that shows it. A screenshot of each page is kept in
the test's folder for a person to look at."""

import json
import re

import pytest

import harness
from harness import mingw
from harness.installation import DEFAULT_FOLDER
from harness.installer_window import (ACCEPT, BACK, DELETE_DATA, FIND_INSTALLER_WINDOW,
                                      FULL_PACKAGE, IDYES, OPTIONS, TRY_AGAIN,
                                      UNINSTALL, install_silently_on_display,
                                      version_folder)
from harness.results import ExitCode

STRINGS = harness.ROOT / "host" / "strings"

# Every language the host offers.
LANGUAGES = (STRINGS / "languages.txt").read_text(encoding="ascii").split()
# The uninstall page needs an installation and a run of the uninstaller for
# each language; in groups, the runs share the machine's workers.
UNINSTALL_GROUPS = [LANGUAGES[start::5] for start in range(5)]

# The dialog faces as a Windows of the language's own locale maps them, to a
# face with its script: the rich edits take no letters from linked fonts under
# Wine, and its Uniscribe shapes Thai and Indic text with the dialog's face
# alone where Windows falls back to a font of the script. Each face has Latin
# letters too (Debian's fonts-noto-cjk, fonts-tlwg-loma-ttf, fonts-lohit-deva,
# fonts-freefont-ttf and fonts-lohit-telu).
SCRIPT_FACES = {"zh-cn": "Noto Sans CJK SC", "zh-tw": "Noto Sans CJK TC", "ja": "Noto Sans CJK JP",
                "ko": "Noto Sans CJK KR", "th": "Loma", "hi": "Lohit Devanagari",
                "bn": "FreeSans", "ta": "FreeSerif", "te": "Lohit Telugu"}
# What the base prefix gives those faces (none for Segoe UI).
DIALOG_FACES = {"MS Shell Dlg": "Tahoma", "MS Shell Dlg 2": "Tahoma", "Segoe UI": None}
FONT_SUBSTITUTES = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes"

# Measures, beside the window, every text control of the installer window
# and of the panel inside it with the font the control itself draws with.
# Prints one line per control whose text needs more room than it has.
_MEASURE = r"""
#include <windows.h>
#include <stdio.h>
#include <richedit.h>
""" + FIND_INSTALLER_WINDOW + r"""

static SIZE measure(HWND ctl, const wchar_t* text, int width, UINT format) {
  HDC dc = GetDC(ctl);
  HFONT font = (HFONT)SendMessageW(ctl, WM_GETFONT, 0, 0);
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  RECT rect = {0, 0, width, 0};
  DrawTextW(dc, text, -1, &rect, format | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(ctl, dc);
  SIZE size = {rect.right, rect.bottom};
  return size;
}

static void report(HWND ctl, const char* what, long need, long have) {
  if (need > have) printf("%d %s needs %ld has %ld\n", GetDlgCtrlID(ctl), what, need, have);
}

// The rich edits lay their text out themselves: the text must end inside
// the control, its last line a line's height above its bottom.
static void check_rich_edit(HWND ctl, RECT client, int length) {
  if (length == 0) return;
  LRESULT first = SendMessageW(ctl, EM_POSFROMCHAR, 0, 0);
  LRESULT last = SendMessageW(ctl, EM_POSFROMCHAR, length - 1, 0);
  int lines = (int)SendMessageW(ctl, EM_GETLINECOUNT, 0, 0);
  int pitch = 0;
  if (lines > 1) {
    LRESULT second = SendMessageW(ctl, EM_POSFROMCHAR,
                                  SendMessageW(ctl, EM_LINEINDEX, 1, 0), 0);
    pitch = (short)HIWORD(second) - (short)HIWORD(first);
  }
  report(ctl, "lines", (short)HIWORD(last) + pitch, client.bottom);
  // The text ends where the position past its last character lies, on the
  // same line as that character.
  LRESULT end = SendMessageW(ctl, EM_POSFROMCHAR, length, 0);
  short right = (short)LOWORD(last);
  if ((short)HIWORD(end) == (short)HIWORD(last) && (short)LOWORD(end) > right)
    right = (short)LOWORD(end);
  report(ctl, "width", right, client.right);
}

// Every control is measured, those of the other pages too: each keeps its
// place and its text for when its page shows (the progress page's title,
// say, which no run here reaches).
static BOOL CALLBACK check_control(HWND ctl, LPARAM unused) {
  wchar_t name[32], text[2048];
  GetClassNameW(ctl, name, 32);
  // Asked of the control itself: another process's GetWindowText reads only
  // the window's own caption, which a rich edit leaves empty.
  int length = (int)SendMessageW(ctl, WM_GETTEXT, 2048, (LPARAM)text);
  RECT client;
  GetClientRect(ctl, &client);
  LONG style = GetWindowLongW(ctl, GWL_STYLE);
  if (lstrcmpiW(name, L"Static") == 0 && text[0] && (style & SS_TYPEMASK) <= SS_RIGHT) {
    UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    SIZE size = measure(ctl, text, client.right, DT_WORDBREAK | prefix);
    report(ctl, "height", size.cy, client.bottom);
  } else if (lstrcmpiW(name, L"Button") == 0 && text[0]) {
    LONG type = style & BS_TYPEMASK;
    BOOL check = type == BS_AUTOCHECKBOX || type == BS_CHECKBOX;
    // A check box's text starts after the box and a gap, a button's inside
    // its edges.
    int inside = client.right - (check ? GetSystemMetrics(SM_CXMENUCHECK) + 4
                                       : 2 * GetSystemMetrics(SM_CXEDGE) + 4);
    SIZE size = measure(ctl, text, 0, DT_SINGLELINE);
    if (style & BS_MULTILINE) {
      SIZE lines = measure(ctl, text, inside, DT_WORDBREAK);
      report(ctl, "lines", lines.cy + 2 * GetSystemMetrics(SM_CYEDGE), client.bottom);
    } else if (type != BS_GROUPBOX) {
      report(ctl, "width", size.cx, inside);
    }
  } else if (lstrcmpiW(name, L"ComboBox") == 0) {
    int count = (int)SendMessageW(ctl, CB_GETCOUNT, 0, 0);
    // The item shows left of the drop-down button, inside the border.
    int width = client.right - GetSystemMetrics(SM_CXVSCROLL) - 2 * GetSystemMetrics(SM_CXEDGE);
    for (int i = 0; i < count; ++i) {
      if (SendMessageW(ctl, CB_GETLBTEXTLEN, i, 0) >= 2048) continue;
      SendMessageW(ctl, CB_GETLBTEXT, i, (LPARAM)text);
      SIZE size = measure(ctl, text, 0, DT_SINGLELINE | DT_NOPREFIX);
      report(ctl, "item", size.cx, width);
    }
  } else if (lstrcmpiW(name, L"RICHEDIT50W") == 0 && !(style & WS_VSCROLL)) {
    // (A text with a scroll bar, the terms, is read by scrolling.)
    check_rich_edit(ctl, client, length);
  }
  return TRUE;
}

// Controls that show side by side must not cover each other: the visible
// children of one dialog, the panel inside the window apart.
static void check_overlaps(HWND dialog) {
  HWND shown[64];
  int count = 0;
  for (HWND ctl = GetWindow(dialog, GW_CHILD); ctl && count < 64;
       ctl = GetWindow(ctl, GW_HWNDNEXT)) {
    wchar_t name[16];
    GetClassNameW(ctl, name, 16);
    if (IsWindowVisible(ctl) && lstrcmpW(name, L"#32770") != 0) shown[count++] = ctl;
  }
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      RECT a, b, both;
      GetWindowRect(shown[i], &a);
      GetWindowRect(shown[j], &b);
      if (IntersectRect(&both, &a, &b))
        printf("%d overlaps %d\n", GetDlgCtrlID(shown[i]), GetDlgCtrlID(shown[j]));
    }
  }
}

static BOOL CALLBACK check_panel(HWND ctl, LPARAM unused) {
  wchar_t name[16];
  GetClassNameW(ctl, name, 16);
  if (IsWindowVisible(ctl) && lstrcmpW(name, L"#32770") == 0) check_overlaps(ctl);
  return TRUE;
}

int wmain(void) {
  EnumWindows(find_installer, 0);
  if (!found) return 2;
  EnumChildWindows(found, check_control, 0);
  check_overlaps(found);
  EnumChildWindows(found, check_panel, 0);
  return 0;
}
"""


def table(tag):
    """The texts of one language's table, by their names in the source."""
    texts = {}
    for line in (STRINGS / f"{tag}.rc").read_text(encoding="utf-8").splitlines():
        match = re.fullmatch(r'\s+(IDS_\w+) "(.*)"', line)
        if match:
            texts[match.group(1)] = match.group(2).replace('""', '"')
    return texts


@pytest.fixture
def measure(prefix):
    return mingw.build(_MEASURE, prefix.drive_c / "measure.exe", flags=["-municode", "-lgdi32"])


@pytest.fixture(params=[96, 144], ids=["96dpi", "144dpi"])
def scale(request, prefix):
    for key in (r"HKCU\Control Panel\Desktop", r"HKCC\Software\Fonts"):
        reg_add(prefix, key, "LogPixels", "REG_DWORD", request.param)
    return request.param


def reg_add(prefix, key, name, kind, data):
    result = prefix.run("reg", "add", key, "/v", name, "/t", kind, "/d", str(data), "/f")
    assert result.returncode == 0, str(result)


def use_script_face(prefix, language):
    """Maps the dialog faces as the language's own Windows would, or back to
    the prefix's own mapping for a language that needs none."""
    face = SCRIPT_FACES.get(language)
    for dialog_face, default in DIALOG_FACES.items():
        if face or default:
            reg_add(prefix, FONT_SUBSTITUTES, dialog_face, "REG_SZ", face or default)
        else:
            prefix.run("reg", "delete", FONT_SUBSTITUTES, "/v", dialog_face, "/f")


def assert_fits(prefix, display, measure, page, shots):
    display.screenshot(shots.with_name(f"{shots.name}-{page}.png"))
    result = prefix.run(measure, env=display.env, timeout=30)
    assert result.returncode == 0, str(result)
    assert result.stdout.strip() == "", f"{page} page, clipped controls:\n{result.stdout}"


@pytest.mark.parametrize("language", LANGUAGES)
def test_each_page_shows_its_language_and_every_text_fits(prefix, display, open_installer,
                                                         measure, scale, language, tmp_path):
    texts = table(language)
    shots = tmp_path / f"{language}-{scale}dpi"
    # Windows Vista: accepting then shows the error page at once, with its
    # longest message and both of its buttons.
    assert prefix.run("winecfg", "-v", "vista", env=display.env).returncode == 0
    use_script_face(prefix, language)
    window = open_installer(f"--language={language}")
    assert window.title() == texts["IDS_INSTALLER_TITLE"]
    assert window.control(ACCEPT).text == texts["IDS_ACCEPT_AND_INSTALL"]
    assert_fits(prefix, display, measure, "welcome", shots)

    window.click(OPTIONS)
    window.wait_for_page("options")
    assert window.control(BACK).text == texts["IDS_BACK"]
    assert_fits(prefix, display, measure, "options", shots)

    window.click(ACCEPT)
    window.wait_for_page("error")
    assert window.control(TRY_AGAIN).text == texts["IDS_TRY_AGAIN"]
    assert window.control(FULL_PACKAGE).text == texts["IDS_GET_FULL_INSTALLER"]
    assert_fits(prefix, display, measure, "error", shots)


# The uninstall page's question and check box are its longest texts. (The
# progress page's status line is the error page's message control, whose
# longest text the error page shows.) One installation serves every
# language: the uninstaller speaks the language its installation records.
@pytest.mark.parametrize("languages", UNINSTALL_GROUPS, ids=lambda group: "-".join(group[:2]))
def test_uninstall_page_shows_each_language_and_every_text_fits(prefix, display, open_installer,
                                                               full_installer, measure, scale,
                                                               languages, tmp_path):
    install_silently_on_display(prefix, display, full_installer)
    prefs_file = prefix.drive_c / DEFAULT_FOLDER / "installer_prefs.json"
    uninstaller = version_folder(prefix) / "setup.exe"
    clipped = []
    for language in languages:
        texts = table(language)
        prefs = json.loads(prefs_file.read_text(encoding="utf-8"))
        prefs["language"] = language
        prefs_file.write_text(json.dumps(prefs), encoding="utf-8")
        use_script_face(prefix, language)
        window = open_installer("--uninstall", installer=uninstaller)
        window.wait_until(lambda: window.control(UNINSTALL).text == texts["IDS_UNINSTALL"],
                          f"the uninstall page in {language}")
        assert window.page() == "uninstall"
        assert window.control(DELETE_DATA).text == texts["IDS_DELETE_USER_DATA"]
        try:
            assert_fits(prefix, display, measure, "uninstall",
                        tmp_path / f"{language}-{scale}dpi")
        except AssertionError as failure:
            clipped.append(f"{language}: {failure}")
        window.close()
        window.answer_box(IDYES)
        assert window.finish() == ExitCode.NOT_FINISHED
    assert not clipped, "\n".join(clipped)
