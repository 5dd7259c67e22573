#include "desktop/windows/installer/ui/options_panel.h"

#include <windows.h>

#include <commctrl.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/ui/dialog_resources.h"
#include "desktop/windows/installer/ui/settings_on_display_test.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"
#include "desktop/windows/l10n_handler/string_ids.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

using Counter = OptionsPanelDelegate::Counter;

class RecordingDelegate : public OptionsPanelDelegate {
 public:
  void CountChange(Counter counter) override { counted.push_back(counter); }
  void OnQuitRequested() override { ++quit_requests; }
  void RepaintControl(HWND control) override { repainted.push_back(GetDlgCtrlID(control)); }

  std::vector<Counter> counted;
  int quit_requests = 0;
  std::vector<int> repainted;
};

// Brings the panel up to date on every change of the settings, as the
// window does.
class PanelRefresher : public SettingsObserver {
 public:
  void OnSettingsChanged() override { panel->Refresh(); }
  void OnLanguageChanged() override {
    panel->UpdateLanguageTexts();
    panel->Refresh();
  }
  void OnPathChanged() override { panel->Refresh(); }

  OptionsPanel* panel = nullptr;
};

class OptionsPanelOnDisplay : public SettingsOnDisplay {
 protected:
  void TearDown() override {
    if (settings_) settings_->RemoveObserver(&refresher_);
    panel_.reset();
    parent_.reset();
    SettingsOnDisplay::TearDown();
  }

  // The panel, shown, over the settings of a run started with |switches|.
  void MakePanel(std::vector<std::wstring> switches = {}) {
    ASSERT_NO_FATAL_FAILURE(MakeSettings(std::move(switches)));
    parent_.reset(CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(parent_);
    panel_ = std::make_unique<OptionsPanel>(settings_.get(), &delegate_);
    ASSERT_TRUE(panel_->Create(parent_.get(), nullptr));
    refresher_.panel = panel_.get();
    settings_->AddObserver(&refresher_);
    panel_->UpdateLanguageTexts();
    panel_->Refresh();
    ShowWindow(panel_->hwnd(), SW_SHOW);
  }

  HWND Control(int id) const { return GetDlgItem(panel_->hwnd(), id); }
  std::wstring Text(int id) const {
    wchar_t text[512] = {};
    GetWindowTextW(Control(id), text, 512);
    return text;
  }
  LRESULT Selection(int id) const { return SendMessageW(Control(id), CB_GETCURSEL, 0, 0); }
  bool Checked(int id) const { return SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // What the control says once the user has changed it: a box ticked or
  // cleared, an entry chosen.
  void Command(int id, int notification) {
    SendMessageW(panel_->hwnd(), WM_COMMAND, MAKEWPARAM(id, notification),
                 reinterpret_cast<LPARAM>(Control(id)));
  }
  void Toggle(int id) {
    SendMessageW(Control(id), BM_SETCHECK, Checked(id) ? BST_UNCHECKED : BST_CHECKED, 0);
    Command(id, BN_CLICKED);
  }
  void Choose(int id, LRESULT index) {
    SendMessageW(Control(id), CB_SETCURSEL, index, 0);
    Command(id, CBN_SELCHANGE);
  }
  LRESULT FindEntry(int id, const wchar_t* text) const {
    return SendMessageW(Control(id), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(text));
  }

  RecordingDelegate delegate_;
  PanelRefresher refresher_;
  base::win::ScopedWindow parent_;
  std::unique_ptr<OptionsPanel> panel_;
};

TEST_F(OptionsPanelOnDisplay, ChoicesReachTheSettingsAndAreCounted) {
  MakePanel({L"--enable-stats=1"});
  ASSERT_TRUE(Checked(IDC_SHARE_USAGE_CHECK));
  // One box stands for both kinds of usage data.
  Toggle(IDC_SHARE_USAGE_CHECK);
  EXPECT_FALSE(settings_->GetEnableTarnaStats());
  EXPECT_FALSE(settings_->GetEnableInstallerStats());
  // The box lies on the window's face, which repaints under it.
  EXPECT_EQ(delegate_.repainted.back(), IDC_SHARE_USAGE_CHECK);

  Choose(IDC_INSTALL_FOR_BOX, 1);
  EXPECT_EQ(settings_->GetMode(), kInstallModeCurrentUser);
  Toggle(IDC_IMPORT_DATA_CHECK);
  EXPECT_EQ(settings_->GetImportBrowserData(), Checked(IDC_IMPORT_DATA_CHECK));

  EXPECT_EQ(delegate_.counted,
            (std::vector<Counter>{&PageTransitionDetails::changed_enable_stats_counter,
                                  &PageTransitionDetails::changed_install_mode_counter,
                                  &PageTransitionDetails::changed_import_data_counter}));
}

// Frozen settings put each control back as they say, and nothing is counted.
TEST_F(OptionsPanelOnDisplay, FrozenSettingsPutTheControlsBack) {
  MakePanel({L"--enable-stats=1"});
  const LRESULT german = FindEntry(IDC_LANGUAGE_BOX, L"Deutsch");
  ASSERT_NE(german, CB_ERR);
  const LRESULT english = Selection(IDC_LANGUAGE_BOX);
  settings_->SetModifiable(false);

  Toggle(IDC_SHARE_USAGE_CHECK);
  EXPECT_TRUE(settings_->GetEnableTarnaStats());
  EXPECT_TRUE(Checked(IDC_SHARE_USAGE_CHECK));

  Choose(IDC_INSTALL_FOR_BOX, 2);
  EXPECT_EQ(settings_->GetMode(), kInstallModeAllUsers);
  EXPECT_EQ(Selection(IDC_INSTALL_FOR_BOX), 0);

  Choose(IDC_LANGUAGE_BOX, german);
  EXPECT_EQ(settings_->GetLanguage(), L"en");
  EXPECT_EQ(Selection(IDC_LANGUAGE_BOX), english);

  // Counted are the attempts at the boxes of lists, as the record has
  // always had them.
  EXPECT_EQ(delegate_.counted,
            (std::vector<Counter>{&PageTransitionDetails::changed_install_mode_counter,
                                  &PageTransitionDetails::changed_language_counter}));
  settings_->SetModifiable(true);
}

TEST_F(OptionsPanelOnDisplay, InvalidFolderShowsItsErrorInRed) {
  MakePanel();
  HWND box = Control(IDC_PATH_BOX);
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SetWindowTextW(box, L"C:\\no<such>|folder");
  Command(IDC_PATH_BOX, CBN_EDITCHANGE);
  ASSERT_TRUE(WaitForPath());
  EXPECT_EQ(delegate_.counted,
            (std::vector<Counter>{&PageTransitionDetails::edited_install_path_counter}));
  EXPECT_EQ(Text(IDC_PATH_ERROR), L"The install path is invalid");
  EXPECT_EQ(delegate_.repainted.back(), IDC_PATH_ERROR);

  struct Case {
    int id;
    COLORREF color;
  };
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case& c : {Case{IDC_PATH_ERROR, RGB(255, 0, 0)}, Case{IDC_PATH_LABEL, RGB(0, 0, 0)}}) {
    SendMessageW(panel_->hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(Control(c.id)));
    EXPECT_EQ(GetTextColor(dc), c.color) << c.id;
  }
  DeleteDC(dc);
}

TEST_F(OptionsPanelOnDisplay, LanguagesAreOfferedInTheirOwnNames) {
  MakePanel();
  HWND box = Control(IDC_LANGUAGE_BOX);
  const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
  ASSERT_GE(count, 2);
  std::vector<std::wstring> names;
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t name[128] = {};
    SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
    names.push_back(name);
  }
  EXPECT_EQ(names[0], L"English (United States)");
  const LRESULT german = FindEntry(IDC_LANGUAGE_BOX, L"Deutsch");
  ASSERT_NE(german, CB_ERR);
  EXPECT_EQ(Text(IDC_CHANGE_FOLDER_BUTTON), L"&Change");

  Choose(IDC_LANGUAGE_BOX, german);
  EXPECT_EQ(settings_->GetLanguage(), L"de");
  EXPECT_EQ(Selection(IDC_LANGUAGE_BOX), german);
  EXPECT_EQ(Text(IDC_CHANGE_FOLDER_BUTTON), l10n::GetLocalizedString(IDS_CHANGE));
  EXPECT_NE(Text(IDC_CHANGE_FOLDER_BUTTON), L"&Change");
}

struct TooltipSearch {
  HWND owner;
  HWND tooltip = nullptr;
};

BOOL CALLBACK FindTooltip(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<TooltipSearch*>(data);
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (lstrcmpiW(name, TOOLTIPS_CLASSW) != 0 || GetWindow(window, GW_OWNER) != search->owner)
    return TRUE;
  search->tooltip = window;
  return FALSE;
}

// The install-for box explains its three kinds in a tooltip, each heading
// above its description and nothing that the tooltip cannot draw.
TEST_F(OptionsPanelOnDisplay, InstallForTooltipExplainsEachKind) {
  MakePanel();
  // A pop-up made for a child window is owned by that window's top level.
  TooltipSearch search = {GetAncestor(panel_->hwnd(), GA_ROOT)};
  EnumThreadWindows(GetCurrentThreadId(), &FindTooltip, reinterpret_cast<LPARAM>(&search));
  ASSERT_TRUE(search.tooltip);
  wchar_t text[2048] = {};
  TOOLINFOW tool = {};
  tool.cbSize = sizeof(tool);
  tool.hwnd = panel_->hwnd();
  tool.uId = reinterpret_cast<UINT_PTR>(Control(IDC_INSTALL_FOR_BOX));
  tool.lpszText = text;
  SendMessageW(search.tooltip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
  std::wstring expected;
  for (int id = IDS_ALL_USERS_HEADING; id <= IDS_STANDALONE_DESCRIPTION; id += 2) {
    if (!expected.empty()) expected += L"\n\n";
    expected += l10n::GetLocalizedString(id) + L"\n" + l10n::GetLocalizedString(id + 1);
  }
  EXPECT_EQ(text, expected);
  EXPECT_EQ(std::wstring(text).find(L'\t'), std::wstring::npos);
}

// Escape inside the panel is the window's to answer.
TEST_F(OptionsPanelOnDisplay, EscapeAsksTheWindowToQuit) {
  MakePanel();
  SendMessageW(panel_->hwnd(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(delegate_.quit_requests, 1);
}

}  // namespace
}  // namespace installer
