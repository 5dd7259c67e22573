/*
 * Puts the real installer window on the desktop and drives it with the messages its controls would
 * send, then checks which controls show, their texts, the settings and the decisions reported. The
 * fixture builds the settings, then the window over them, adds a recording observer and looks up
 * the options panel, so a test starts with MakeWindow and works through the helpers. Progress is
 * fed by hand through the listener that the fake calculator keeps. Where a test opens a message
 * box, the call blocks inside it, so a thread timer set up beforehand answers from within the
 * box's own message loop.
 */
#include "desktop/windows/installer/ui/installer_window_impl.h"

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <richedit.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/windows/installer/ui/dialog_resources.h"
#include "desktop/windows/installer/ui/settings_on_display_test.h"
#include "desktop/windows/installer/ui/win32_dialog_dispatcher.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

class FakeCalculator : public ProgressCalculator {
 public:
  // Keeps the listener so that a test can report progress to the window itself. The parameter
  // hides the field of the same name, hence the explicit this.
  void SetListener(ProgressCalculatorListener* listener) override { this->listener = listener; }
  int GetMaximum() const override { return 1304; }
  int GetProgress() const override { return progress; }

  ProgressCalculatorListener* listener = nullptr;
  int progress = 0;
};

// Counts the user's decisions; |on_decision| runs inside each notification.
class RecordingObserver : public InstallerWindowObserver {
 public:
  void OnAccept() override { Record("accept"); }
  void OnCancel() override { Record("cancel"); }
  void OnRetry() override { Record("retry"); }
  void OnGetFullPackage() override { Record("full package"); }

  std::vector<std::string> decisions;
  // May destroy the window but not this observer, whose fields are still in use while it runs.
  // Empty means that decisions are just recorded.
  std::function<void()> on_decision;

 private:
  void Record(const char* decision) {
    // Stored before the callback runs, so the decision is on record even when the callback
    // destroys the window.
    decisions.push_back(decision);
    if (on_decision) on_decision();
  }
};

// Answers the next message box of this thread with |answer| once it shows,
// and keeps the texts of its buttons.
class MessageBoxAnswerer {
 public:
  // Construct it before the call that opens the box, since that call does not return until the box
  // is answered. A timer without a window gets its id from the system: the 0 passed in is ignored,
  // and the returned id is the one KillTimer needs.
  explicit MessageBoxAnswerer(int answer) {
    instance_ = this;
    answer_ = answer;
    timer_ = SetTimer(nullptr, 0, 50, &OnTimer);
  }
  ~MessageBoxAnswerer() {
    KillTimer(nullptr, timer_);
    instance_ = nullptr;
  }
  std::vector<std::wstring> button_texts;
  bool answered = false;

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    // The timer keeps firing every 50 ms, so a box that is not up yet is found on a later tick.
    // Once one has been answered the ticks do nothing, and a second box would stay open.
    if (!instance_ || instance_->answered) return;
    EnumThreadWindows(GetCurrentThreadId(), &FindBox, 0);
  }
  static BOOL CALLBACK FindBox(HWND window, LPARAM) {
    // The box is recognized by a child whose id is the wanted answer. Returning TRUE goes on to
    // the thread's next window, FALSE ends the search.
    HWND button = GetDlgItem(window, instance_->answer_);
    if (!button || !IsWindowVisible(window)) return TRUE;
    for (int id : {IDYES, IDNO, IDOK}) {
      wchar_t text[64] = {};
      // Yields 0 for a button the box does not have, so a Yes/No box adds two texts and a box with
      // a single button adds one.
      if (GetDlgItemTextW(window, id, text, 64)) instance_->button_texts.push_back(text);
    }
    instance_->answered = true;
    // Posted, not sent: the search and the timer callback return first, and the box's own loop
    // then handles the click.
    PostMessageW(window, WM_COMMAND, instance_->answer_, reinterpret_cast<LPARAM>(button));
    return FALSE;
  }

  // A timer callback gets no pointer of its own, so it finds the answerer here. That allows one
  // answerer at a time.
  static inline MessageBoxAnswerer* instance_ = nullptr;
  int answer_ = IDOK;
  UINT_PTR timer_ = 0;
};

class InstallerWindowOnDisplay : public SettingsOnDisplay {
 protected:
  void TearDown() override {
    // The window goes before the base class tears down, because the settings must outlive it.
    window_.reset();
    SettingsOnDisplay::TearDown();
  }

  // The window over the settings of a run started with |switches|.
  void MakeWindow(std::vector<std::wstring> switches, bool uninstall_mode = false) {
    ASSERT_NO_FATAL_FAILURE(MakeSettings(std::move(switches)));
    // The mode is passed in explicitly, since the other Create would read it from the command line
    // of the test process.
    window_ = InstallerWindowImpl::Create(settings_.get(), &calculator_, uninstall_mode);
    ASSERT_TRUE(window_);
    window_->AddObserver(&observer_);
    hwnd_ = window_->GetHwnd();
    // The panel is the child window that holds the path box. The search starts at the first child
    // and continues after the last one tried; it ends with null when no child qualifies, which the
    // assertion below reports.
    options_panel_ = FindWindowExW(hwnd_, nullptr, nullptr, nullptr);
    while (options_panel_ && !GetDlgItem(options_panel_, IDC_PATH_BOX))
      options_panel_ = FindWindowExW(hwnd_, options_panel_, nullptr, nullptr);
    ASSERT_TRUE(options_panel_);
  }

  HWND Control(int id) const {
    // GetDlgItem sees direct children only, so controls inside the panel need the second lookup.
    // An id found on the main dialog wins.
    if (HWND control = GetDlgItem(hwnd_, id)) return control;
    return GetDlgItem(options_panel_, id);
  }
  // IsWindowVisible also asks the parents, so a control of the hidden options panel counts as not
  // shown whatever its own style says.
  bool Shown(int id) const { return IsWindowVisible(Control(id)); }
  bool OptionsShown() const { return IsWindowVisible(options_panel_); }
  std::wstring Text(int id) const {
    wchar_t text[512] = {};
    GetWindowTextW(Control(id), text, 512);
    return text;
  }
  void Click(int id) {
    HWND control = Control(id);
    // Goes to the control's parent, as a button's own notification does, and returns when the
    // click has been handled. It works on hidden and disabled controls too, and it does not toggle
    // a check box: set the check first.
    SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
  }
  // A click on |text| of the agreement, as the rich edit reports one on a
  // link.
  void ClickAgreement(const wchar_t* text) {
    HWND agreement = Control(IDC_AGREEMENT);
    // The range from 0 to -1 covers the whole text. A phrase that is not in the agreement gives -1
    // and fails the assertion; otherwise chrgText holds its position, which becomes the range of
    // the reported link.
    FINDTEXTEXW find = {{0, -1}, text};
    ASSERT_GE(SendMessageW(agreement, EM_FINDTEXTEXW, FR_DOWN, reinterpret_cast<LPARAM>(&find)), 0);
    ENLINK link = {};
    link.nmhdr = {agreement, IDC_AGREEMENT, EN_LINK};
    link.msg = WM_LBUTTONUP;
    link.chrg = find.chrgText;
    SendMessageW(hwnd_, WM_NOTIFY, IDC_AGREEMENT, reinterpret_cast<LPARAM>(&link));
  }
  // Types |path| into the path box as the user would, and waits for its
  // details.
  void TypePath(const std::wstring& path) {
    HWND box = Control(IDC_PATH_BOX);
    // Drops the list selection first, so that the box holds typed text and not a chosen entry.
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextW(box, path.c_str());
    SendMessageW(options_panel_, WM_COMMAND, MAKEWPARAM(IDC_PATH_BOX, CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(box));
    ASSERT_TRUE(WaitForPath());
  }
  int ProgressPosition() const {
    return static_cast<int>(SendMessageW(Control(IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0));
  }

  // Declared ahead of window_, so destroyed after it: the window requires its calculator to
  // outlive it.
  FakeCalculator calculator_;
  RecordingObserver observer_;
  std::unique_ptr<InstallerWindow> window_;
  // Stays set after the window is destroyed, so that tests can ask IsWindow whether it is really
  // gone.
  HWND hwnd_ = nullptr;
  HWND options_panel_ = nullptr;
};

TEST_F(InstallerWindowOnDisplay, InstallPagesAndTheirButtons) {
  MakeWindow({});
  // Welcome.
  EXPECT_TRUE(Shown(IDC_ACCEPT_BUTTON));
  EXPECT_TRUE(Shown(IDC_OPTIONS_BUTTON));
  EXPECT_TRUE(Shown(IDC_AGREEMENT));
  EXPECT_FALSE(Shown(IDC_BACK_BUTTON));
  EXPECT_FALSE(OptionsShown());
  EXPECT_EQ(Text(IDC_ACCEPT_BUTTON), L"Accept and Install");
  EXPECT_EQ(GetFocus(), Control(IDC_ACCEPT_BUTTON));

  Click(IDC_OPTIONS_BUTTON);
  EXPECT_TRUE(OptionsShown());
  EXPECT_TRUE(Shown(IDC_BACK_BUTTON));
  EXPECT_TRUE(Shown(IDC_ACCEPT_BUTTON));
  EXPECT_FALSE(Shown(IDC_OPTIONS_BUTTON));
  EXPECT_FALSE(Shown(IDC_PATH_ERROR));
  Click(IDC_BACK_BUTTON);
  EXPECT_FALSE(OptionsShown());
  EXPECT_TRUE(Shown(IDC_OPTIONS_BUTTON));

  // Only the terms link opens the terms.
  ClickAgreement(L"clicking");
  EXPECT_FALSE(Shown(IDC_TERMS_TEXT));
  ClickAgreement(L"Terms of Service");
  EXPECT_TRUE(Shown(IDC_TERMS_TEXT));
  EXPECT_TRUE(Shown(IDC_BACK_BUTTON));
  EXPECT_FALSE(Shown(IDC_AGREEMENT));

  window_->ShowProgressPage();
  EXPECT_TRUE(Shown(IDC_PROGRESS_BAR));
  EXPECT_TRUE(Shown(IDC_THANK_YOU_TITLE));
  EXPECT_FALSE(Shown(IDC_ACCEPT_BUTTON));
  EXPECT_FALSE(Shown(IDC_BACK_BUTTON));

  // The full installer is offered only when the error says so, also when
  // the error page already shows.
  window_->ShowError(L"It went wrong.", true, false, "details");
  EXPECT_EQ(Text(IDC_STATUS_TEXT), L"It went wrong.");
  EXPECT_TRUE(Shown(IDC_TRY_AGAIN_BUTTON));
  EXPECT_TRUE(Shown(IDC_INSTALL_FAILED_TITLE));
  EXPECT_TRUE(Shown(IDC_BACK_BUTTON));
  EXPECT_FALSE(Shown(IDC_FULL_PACKAGE_BUTTON));
  EXPECT_EQ(GetFocus(), Control(IDC_TRY_AGAIN_BUTTON));
  window_->ShowError(L"Again.", true, true, "details");
  EXPECT_TRUE(Shown(IDC_FULL_PACKAGE_BUTTON));

  // Four clicks leave three decisions: Back only changes the page. The observer merely records, so
  // nothing reacts to Try Again and the error page's other buttons can be clicked next.
  Click(IDC_TRY_AGAIN_BUTTON);
  Click(IDC_FULL_PACKAGE_BUTTON);
  Click(IDC_BACK_BUTTON);
  Click(IDC_ACCEPT_BUTTON);
  EXPECT_EQ(observer_.decisions, (std::vector<std::string>{"retry", "full package", "accept"}));
}

// Back leads to the welcome page, which neither an uninstallation nor a run
// that starts by itself has.
TEST_F(InstallerWindowOnDisplay, UninstallPagesHaveNoWayBack) {
  MakeWindow({}, /*uninstall_mode=*/true);
  EXPECT_TRUE(Shown(IDC_UNINSTALL_BUTTON));
  EXPECT_TRUE(Shown(IDC_CANCEL_BUTTON));
  EXPECT_TRUE(Shown(IDC_UNINSTALL_QUESTION));
  EXPECT_TRUE(Shown(IDC_DELETE_USER_DATA));
  EXPECT_FALSE(Shown(IDC_ACCEPT_BUTTON));
  EXPECT_FALSE(Shown(IDC_OPTIONS_BUTTON));
  EXPECT_EQ(Text(IDC_UNINSTALL_BUTTON), L"&Uninstall");
  EXPECT_EQ(GetFocus(), Control(IDC_UNINSTALL_BUTTON));

  Click(IDC_UNINSTALL_BUTTON);
  EXPECT_EQ(observer_.decisions, (std::vector<std::string>{"accept"}));

  window_->ShowError(L"It went wrong.", false, false, "");
  EXPECT_TRUE(Shown(IDC_UNINSTALL_FAILED_TITLE));
  EXPECT_FALSE(Shown(IDC_INSTALL_FAILED_TITLE));
  EXPECT_FALSE(Shown(IDC_BACK_BUTTON));
}

// The uninstallation's one choice lies on the window itself.
TEST_F(InstallerWindowOnDisplay, DeleteDataChoiceReachesTheSettingsUnlessFrozen) {
  MakeWindow({L"--uninstall"}, /*uninstall_mode=*/true);
  HWND check_box = Control(IDC_DELETE_USER_DATA);
  // The test holds for either default. If it starts as false, the box is checked and the setting
  // becomes true.
  const bool before = settings_->GetDeleteProfile();
  SendMessageW(check_box, BM_SETCHECK, before ? BST_UNCHECKED : BST_CHECKED, 0);
  Click(IDC_DELETE_USER_DATA);
  EXPECT_EQ(settings_->GetDeleteProfile(), !before);

  settings_->SetModifiable(false);
  // With the settings frozen, the user's change must be undone on screen as well. Continuing the
  // example, the box is unchecked and clicked, the setting stays true and the box must be checked
  // again.
  SendMessageW(check_box, BM_SETCHECK, before ? BST_CHECKED : BST_UNCHECKED, 0);
  Click(IDC_DELETE_USER_DATA);
  EXPECT_EQ(settings_->GetDeleteProfile(), !before);
  EXPECT_EQ(SendMessageW(check_box, BM_GETCHECK, 0, 0), before ? BST_UNCHECKED : BST_CHECKED);
  settings_->SetModifiable(true);
}

TEST_F(InstallerWindowOnDisplay, RunImmediatelyOpensOnProgressWithoutWayBack) {
  MakeWindow({L"--runimmediately"});
  EXPECT_TRUE(Shown(IDC_PROGRESS_BAR));
  EXPECT_FALSE(Shown(IDC_ACCEPT_BUTTON));
  window_->ShowError(L"It went wrong.", false, false, "");
  EXPECT_TRUE(Shown(IDC_TRY_AGAIN_BUTTON));
  EXPECT_FALSE(Shown(IDC_BACK_BUTTON));
}

TEST_F(InstallerWindowOnDisplay, InvalidFolderShowsRedErrorAndStopsAccept) {
  MakeWindow({});
  // Windows does not allow <, > or | in a folder name. Back is disabled along with Accept, so the
  // user cannot leave the options page while the folder is unfit.
  TypePath(L"C:\\no<such>|folder");
  // The window goes to the options page by itself to show why.
  EXPECT_TRUE(OptionsShown());
  EXPECT_TRUE(Shown(IDC_PATH_ERROR));
  EXPECT_EQ(Text(IDC_PATH_ERROR), L"The install path is invalid");
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_ACCEPT_BUTTON)));
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_BACK_BUTTON)));

  TypePath(temp_.GetPath().Append(L"Elsewhere").value());
  EXPECT_FALSE(Shown(IDC_PATH_ERROR));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_ACCEPT_BUTTON)));
  EXPECT_EQ(settings_->GetInstallFolder(), temp_.GetPath().Append(L"Elsewhere"));
}

TEST_F(InstallerWindowOnDisplay, ChoosingALanguageRelabelsTheWindowAtOnce) {
  MakeWindow({});
  HWND box = Control(IDC_LANGUAGE_BOX);
  const LRESULT german = SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(L"Deutsch"));
  ASSERT_NE(german, CB_ERR);

  RECT before;
  // Works although the button is hidden on the welcome page: a hidden window keeps its rectangle.
  GetWindowRect(Control(IDC_FULL_PACKAGE_BUTTON), &before);
  // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand after it.
  SendMessageW(box, CB_SETCURSEL, german, 0);
  SendMessageW(options_panel_, WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_BOX, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(box));
  EXPECT_EQ(settings_->GetLanguage(), L"de");
  EXPECT_EQ(Text(IDC_OPTIONS_BUTTON), L"&Optionen");
  EXPECT_EQ(Text(IDC_ACCEPT_BUTTON), L"Akzeptieren und installieren");
  EXPECT_EQ(Text(IDC_BACK_BUTTON), L"&Zurück");
  EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), german);
  wchar_t caption[128] = {};
  GetWindowTextW(hwnd_, caption, 128);
  // This comparison alone would also pass if both sides had stayed in the old language; the check
  // against the fixed text below rules that out.
  EXPECT_EQ(caption, l10n::GetLocalizedString(37000));
  EXPECT_NE(std::wstring(caption), L"Tarna Installer");

  // A longer label widens the full-installer button to the left.
  RECT after;
  GetWindowRect(Control(IDC_FULL_PACKAGE_BUTTON), &after);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.top, before.top);
  // Equality is allowed, for a label that still fits the old width.
  EXPECT_LE(after.left, before.left);
}

TEST_F(InstallerWindowOnDisplay, LongFullInstallerLabelWrapsBesideBack) {
  MakeWindow({});
  HWND box = Control(IDC_LANGUAGE_BOX);
  HWND button = Control(IDC_FULL_PACKAGE_BUTTON);
  auto choose = [&](const wchar_t* name) {
    const LRESULT index = SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(name));
    ASSERT_NE(index, CB_ERR) << name;
    SendMessageW(box, CB_SETCURSEL, index, 0);
    SendMessageW(options_panel_, WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_BOX, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(box));
  };
  RECT english;
  GetWindowRect(button, &english);

  // French names it in more words than fit between Back and Try Again: it
  // stops short of Back and takes a second line above its first.
  choose(L"Fran\u00e7ais (France)");
  RECT french;
  RECT back;
  GetWindowRect(button, &french);
  GetWindowRect(Control(IDC_BACK_BUTTON), &back);
  EXPECT_EQ(french.right, english.right);
  EXPECT_EQ(french.bottom, english.bottom);
  EXPECT_GT(french.left, back.right);
  // Screen coordinates grow downwards, so a smaller top with the same bottom means a taller
  // button.
  EXPECT_LT(french.top, english.top);
  EXPECT_TRUE(GetWindowLongW(button, GWL_STYLE) & BS_MULTILINE);

  // A short label gives it back its one line.
  choose(L"English (United States)");
  RECT again;
  GetWindowRect(button, &again);
  // All four edges must come back, so the size may not depend on the language shown before.
  EXPECT_TRUE(EqualRect(&again, &english));
  EXPECT_FALSE(GetWindowLongW(button, GWL_STYLE) & BS_MULTILINE);
}

TEST_F(InstallerWindowOnDisplay, ProgressBarOnlyMovesForward) {
  MakeWindow({});
  // Set before the page opens, because opening it takes this value as the bar's start.
  calculator_.progress = 500;
  window_->ShowProgressPage();
  // It starts empty at the progress made so far.
  EXPECT_EQ(ProgressPosition(), 500);
  // With TRUE the message returns the low limit. A range that begins at 500 with the position at
  // 500 draws an empty bar.
  EXPECT_EQ(SendMessageW(Control(IDC_PROGRESS_BAR), PBM_GETRANGE, TRUE, 0), 500);
  // The cast goes from one base of the window to another, whose address within the object may
  // differ.
  ASSERT_EQ(calculator_.listener, dynamic_cast<ProgressCalculatorListener*>(window_.get()));
  struct Case {
    int value;
    int position;
  };
  // A repeated 505 changes nothing, 400 lies behind and leaves the bar at 505, and 515 moves it
  // on. The last case is the calculator's maximum.
  for (const Case& c : {Case{505, 505}, Case{505, 505}, Case{400, 505}, Case{515, 515},
                        Case{900, 900}, Case{1304, 1304}}) {
    calculator_.listener->OnProgressChanged(c.value);
    EXPECT_EQ(ProgressPosition(), c.position) << c.value;
  }
}

// The controller may end everything from inside a notification: the window
// must touch nothing of itself afterwards, nor tell observers it no longer
// has.
TEST_F(InstallerWindowOnDisplay, ObserversMayDestroyTheWindowFromInside) {
  MakeWindow({});
  RecordingObserver second;
  // Added after observer_, so its turn would come after the window is already destroyed.
  window_->AddObserver(&second);
  observer_.on_decision = [this] { window_.reset(); };
  Click(IDC_ACCEPT_BUTTON);
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(observer_.decisions, (std::vector<std::string>{"accept"}));
  EXPECT_TRUE(second.decisions.empty());
}

TEST_F(InstallerWindowOnDisplay, ConfirmedQuitAndFatalErrorCancelFromInsideTheirBoxes) {
  struct Case {
    std::function<void(InstallerWindow*, HWND)> act;
    int answer;
    std::vector<std::string> decisions;
  };
  const Case cases[] = {
      {[](InstallerWindow*, HWND hwnd) { SendMessageW(hwnd, WM_CLOSE, 0, 0); }, IDNO, {}},
      {[](InstallerWindow*, HWND hwnd) { SendMessageW(hwnd, WM_CLOSE, 0, 0); }, IDYES, {"cancel"}},
      {[](InstallerWindow* window, HWND) { window->ShowFatalError(L"No SSE2."); },
       IDOK,
       {"cancel"}},
  };
  for (const Case& c : cases) {
    MakeWindow({});
    // The observer belongs to the fixture and is shared by all rounds.
    observer_.decisions.clear();
    observer_.on_decision = [this] { window_.reset(); };
    MessageBoxAnswerer answerer(c.answer);
    c.act(window_.get(), hwnd_);
    EXPECT_TRUE(answerer.answered);
    EXPECT_EQ(observer_.decisions, c.decisions);
    // The window survives exactly when no decision was reported, which here is the answer No.
    EXPECT_EQ(IsWindow(hwnd_) != FALSE, c.decisions.empty());
    // The box speaks the run's language.
    EXPECT_FALSE(answerer.button_texts.empty());
    for (const std::wstring& text : answerer.button_texts) {
      EXPECT_TRUE(text == L"&Yes" || text == L"&No" || text == L"OK") << text;
    }
    observer_.on_decision = nullptr;
    // The window goes before the settings it uses; the next round makes both anew.
    window_.reset();
    settings_.reset();
  }
}

// Keys go through the dialog dispatcher as the run loop hands them over.
TEST_F(InstallerWindowOnDisplay, TabMovesTheFocusAndEnterAccepts) {
  MakeWindow({});
  SetForegroundWindow(hwnd_);
  SetActiveWindow(hwnd_);
  auto press = [](UINT key) {
    HWND focus = GetFocus();
    ASSERT_TRUE(focus);
    PostMessageW(focus, WM_KEYDOWN, key, 0);
    // The two top bits mark a key that was down and is being released, as in a real WM_KEYUP.
    PostMessageW(focus, WM_KEYUP, key, 0xC0000000);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // The dispatcher consumes the keys it handles as dialog navigation; what it lets through is
      // dispatched as usual. The loop runs until the queue is empty, so the effect of a key is
      // complete when press returns.
      if (Win32DialogDispatcher::GetInstance()->FilterMessage(message) &
          base::MessageFilter::kDispatch) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
  };
  ASSERT_EQ(GetFocus(), Control(IDC_ACCEPT_BUTTON));
  // The terms link is a stop of its own.
  press(VK_TAB);
  EXPECT_EQ(GetFocus(), Control(IDC_AGREEMENT));
  press(VK_TAB);
  EXPECT_EQ(GetFocus(), Control(IDC_OPTIONS_BUTTON));
  press(VK_TAB);
  EXPECT_EQ(GetFocus(), Control(IDC_ACCEPT_BUTTON));
  press(VK_RETURN);
  EXPECT_EQ(observer_.decisions, (std::vector<std::string>{"accept"}));

  // On the options page Tab walks into the panel.
  Click(IDC_OPTIONS_BUTTON);
  press(VK_TAB);
  press(VK_TAB);
  EXPECT_EQ(GetParent(GetFocus()), options_panel_);

  // The progress page has no button for Enter, hidden Accept included, but
  // Escape still offers to quit.
  window_->ShowProgressPage();
  press(VK_RETURN);
  EXPECT_EQ(observer_.decisions, (std::vector<std::string>{"accept"}));
  // Created just before Escape, whose press does not return until the box is answered. No keeps
  // the window open and adds no cancel.
  MessageBoxAnswerer answerer(IDNO);
  press(VK_ESCAPE);
  EXPECT_TRUE(answerer.answered);
  EXPECT_EQ(observer_.decisions, (std::vector<std::string>{"accept"}));
}

}  // namespace
}  // namespace installer
