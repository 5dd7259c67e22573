#include "desktop/windows/installer/ui/installer_window_impl.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "base/win/windows_version.h"
#include "desktop/windows/installer/avro_stats/stats_events.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/result/install_phase.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/user_names.h"
#include "desktop/windows/installer/ui/common_controls.h"
#include "desktop/windows/installer/ui/dialog_controls.h"
#include "desktop/windows/installer/ui/dialog_procedure.h"
#include "desktop/windows/installer/ui/dialog_resources.h"
#include "desktop/windows/installer/ui/richedit_utils.h"
#include "desktop/windows/installer/ui/window_painting.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"
#include "desktop/windows/l10n_handler/string_ids.h"

namespace installer {

namespace {

using l10n::GetLocalizedString;

constexpr COLORREF kTitleProductColor = RGB(255, 27, 44);
constexpr COLORREF kTextColor = RGB(0, 0, 0);
constexpr COLORREF kLinkColor = 0x686868;

// Set as the default id where no button is the default: the dialog has no
// such control, so Enter presses nothing.
constexpr int kNoDefaultButton = IDOK;

// The full-installer button is this much wider than its text.
constexpr int kButtonTextPadding = 30;

// Which run a control belongs to; the others leave it out altogether.
enum class RunMode { kAny, kInstall, kUninstall };

// What must hold, besides the page, for a control to show.
enum class ShowCondition {
  kNone,
  kSingleStream,  // the profile belongs to this stream's installation alone
  kBackAllowed,   // the user may go back to the welcome page
  kPathInvalid,   // the folder's details are in and it cannot be used
  kFullPackageOffered,
};

// Where a control is: in the main dialog, in the options panel, or the
// panel itself.
enum class Parent { kMainDialog, kOptionsPanel, kIsOptionsPanel };

struct PageControlRow {
  int id;
  PageSet pages;
  RunMode mode;
  ShowCondition condition;
  Parent parent;
};

using enum InstallerWindowImpl::Page;

// In creation order, which is the order they update in.
constexpr PageControlRow kPageControlRows[] = {
    {IDC_CENTER_IMAGE, Pages({kWelcomePage, kUninstallPage, kProgressPage, kErrorPage}),
     RunMode::kAny, ShowCondition::kNone, Parent::kMainDialog},
    {IDC_TERMS_TEXT, Pages({kTermsPage}), RunMode::kAny, ShowCondition::kNone, Parent::kMainDialog},
    {IDC_TITLE, Pages({kWelcomePage}), RunMode::kAny, ShowCondition::kNone, Parent::kMainDialog},
    {IDC_AGREEMENT, Pages({kWelcomePage}), RunMode::kAny, ShowCondition::kNone,
     Parent::kMainDialog},
    {IDC_OPTIONS_BUTTON, Pages({kWelcomePage}), RunMode::kAny, ShowCondition::kNone,
     Parent::kMainDialog},
    {IDC_ACCEPT_BUTTON, Pages({kWelcomePage, kTermsPage, kOptionsPage}), RunMode::kAny,
     ShowCondition::kNone, Parent::kMainDialog},
    {IDC_STATUS_TEXT, Pages({kProgressPage, kErrorPage}), RunMode::kAny, ShowCondition::kNone,
     Parent::kMainDialog},
    {IDC_PROGRESS_BAR, Pages({kProgressPage}), RunMode::kAny, ShowCondition::kNone,
     Parent::kMainDialog},
    {IDC_TRY_AGAIN_BUTTON, Pages({kErrorPage}), RunMode::kAny, ShowCondition::kNone,
     Parent::kMainDialog},
    {IDC_CANCEL_BUTTON, Pages({kUninstallPage}), RunMode::kAny, ShowCondition::kNone,
     Parent::kMainDialog},
    {IDC_BACK_BUTTON, Pages({kTermsPage, kOptionsPage, kErrorPage}), RunMode::kAny,
     ShowCondition::kBackAllowed, Parent::kMainDialog},
    {IDC_FULL_PACKAGE_BUTTON, Pages({kErrorPage}), RunMode::kAny,
     ShowCondition::kFullPackageOffered, Parent::kMainDialog},
    {IDC_UNINSTALL_FAILED_TITLE, Pages({kErrorPage}), RunMode::kUninstall, ShowCondition::kNone,
     Parent::kMainDialog},
    {IDC_UNINSTALL_BUTTON, Pages({kUninstallPage}), RunMode::kUninstall, ShowCondition::kNone,
     Parent::kMainDialog},
    {IDC_UNINSTALL_QUESTION, Pages({kUninstallPage}), RunMode::kUninstall, ShowCondition::kNone,
     Parent::kMainDialog},
    {IDC_DELETE_USER_DATA, Pages({kUninstallPage}), RunMode::kUninstall,
     ShowCondition::kSingleStream, Parent::kMainDialog},
    {IDC_THANK_YOU_TITLE, Pages({kProgressPage}), RunMode::kInstall, ShowCondition::kNone,
     Parent::kMainDialog},
    {IDC_INSTALL_FAILED_TITLE, Pages({kErrorPage}), RunMode::kInstall, ShowCondition::kNone,
     Parent::kMainDialog},
    {IDD_OPTIONS_PANEL, Pages({kOptionsPage}), RunMode::kAny, ShowCondition::kNone,
     Parent::kIsOptionsPanel},
    {IDC_PATH_ERROR, Pages({kOptionsPage}), RunMode::kAny, ShowCondition::kPathInvalid,
     Parent::kOptionsPanel},
};

// The control that has the focus when a page opens, and so is the default
// button; 0 for a page without buttons.
constexpr int kDefaultFocus[] = {
    IDC_ACCEPT_BUTTON,     // welcome
    IDC_UNINSTALL_BUTTON,  // uninstall question
    IDC_ACCEPT_BUTTON,     // terms
    IDC_ACCEPT_BUTTON,     // options
    0,                     // progress
    IDC_TRY_AGAIN_BUTTON,  // error
};

// The options panel labels its own controls.
constexpr ControlText kInstallTexts[] = {
    {IDC_OPTIONS_BUTTON, IDS_OPTIONS},
    {IDC_BACK_BUTTON, IDS_BACK},
    {IDC_CANCEL_BUTTON, IDS_CANCEL},
    // The progress and error pages.
    {IDC_THANK_YOU_TITLE, IDS_THANK_YOU},
    {IDC_INSTALL_FAILED_TITLE, IDS_INSTALL_FAILED},
    {IDC_TRY_AGAIN_BUTTON, IDS_TRY_AGAIN},
    {IDC_FULL_PACKAGE_BUTTON, IDS_GET_FULL_INSTALLER},
};

constexpr ControlText kUninstallTexts[] = {
    {IDC_BACK_BUTTON, IDS_BACK},
    {IDC_INSTALL_FAILED_TITLE, IDS_UNINSTALL_FAILED},
    {IDC_UNINSTALL_FAILED_TITLE, IDS_UNINSTALL_FAILED},
    {IDC_TRY_AGAIN_BUTTON, IDS_TRY_AGAIN},
    {IDC_CANCEL_BUTTON, IDS_CANCEL},
    {IDC_UNINSTALL_BUTTON, IDS_UNINSTALL},
    {IDC_UNINSTALL_QUESTION, IDS_CONFIRM_UNINSTALL},
    {IDC_DELETE_USER_DATA, IDS_DELETE_USER_DATA},
};

struct FontSpec {
  const wchar_t* face;
  int points;
  int weight;
  BYTE quality;
  BYTE pitch;
};

// Weight 378 rather than 400: the face the full-installer button is
// measured with, so its width matches what the button draws.
constexpr FontSpec kRegularFont = {L"MS Shell Dlg", 8, 378, DEFAULT_QUALITY, DEFAULT_PITCH};
constexpr FontSpec kBoldFont = {L"MS Shell Dlg", 8, FW_BOLD, ANTIALIASED_QUALITY, VARIABLE_PITCH};
constexpr FontSpec kLargeFont = {L"MS Shell Dlg 2", 14, FW_MEDIUM, ANTIALIASED_QUALITY,
                                 VARIABLE_PITCH};
constexpr FontSpec kTitleFont = {L"Segoe UI", 22, FW_HEAVY, ANTIALIASED_QUALITY, VARIABLE_PITCH};
// A greeting longer than its line shrinks, but stays a title.
constexpr int kSmallestTitlePoints = 14;

base::win::ScopedFont MakeFont(const FontSpec& spec, int pixels_per_inch) {
  LOGFONTW font = {};
  font.lfHeight = -MulDiv(spec.points, pixels_per_inch, 72);
  font.lfWeight = spec.weight;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_OUTLINE_PRECIS;
  font.lfQuality = spec.quality;
  font.lfPitchAndFamily = spec.pitch;
  wcsncpy(font.lfFaceName, spec.face, LF_FACESIZE - 1);
  return base::win::ScopedFont(CreateFontIndirectW(&font));
}

// Where |control| lies in the client area of |dialog|.
RECT RectInDialog(HWND control, HWND dialog) {
  RECT area;
  GetWindowRect(control, &area);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
  return area;
}

void SetShield(HWND button, bool shield) {
  if (base::win::GetVersion() >= base::win::VERSION_VISTA)
    SendMessageW(button, BCM_SETSHIELD, 0, shield);
}

// Gives the buttons of the message box that is about to show the run's
// language. Installed for one box at a time, on this thread only.
LRESULT CALLBACK RelabelMessageBoxButtons(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wparam);
    constexpr ControlText kButtons[] = {{IDYES, IDS_YES}, {IDNO, IDS_NO}, {IDOK, IDS_OK}};
    for (const ControlText& button : kButtons) {
      if (HWND control = GetDlgItem(box, button.control))
        SetWindowTextW(control, GetLocalizedString(button.string_id).c_str());
    }
  }
  return 0;
}

// A message box over |owner| in the run's language.
int ShowMessageBox(HWND owner, const std::wstring& text, UINT type) {
  base::win::ScopedWindowsHook hook(
      SetWindowsHookExW(WH_CBT, &RelabelMessageBoxButtons, nullptr, GetCurrentThreadId()));
  return MessageBoxW(owner, text.c_str(), GetLocalizedString(IDS_INSTALLER_TITLE).c_str(), type);
}

}  // namespace

std::unique_ptr<InstallerWindow> InstallerWindowImpl::Create(Settings* settings,
                                                             ProgressCalculator* calculator,
                                                             bool uninstall_mode) {
  InitRichEditControls();
  std::unique_ptr<InstallerWindowImpl> window(
      new InstallerWindowImpl(settings, calculator, uninstall_mode));
  if (!window->Build()) {
    PLOG(ERROR) << "Window creation failed.";
    return nullptr;
  }
  return window;
}

std::unique_ptr<InstallerWindow> InstallerWindowImpl::Create(Settings* settings,
                                                             ProgressCalculator* calculator) {
  return Create(settings, calculator, IsUninstall());
}

InstallerWindowImpl::InstallerWindowImpl(Settings* settings, ProgressCalculator* calculator,
                                         bool uninstall_mode)
    : settings_(settings),
      calculator_(calculator),
      uninstall_mode_(uninstall_mode),
      options_panel_(std::make_unique<OptionsPanel>(settings, this)) {
  // With run-immediately nothing can be changed, so nothing is followed.
  if (!settings_->ShouldRunImmediately()) settings_->AddObserver(this);
  calculator_->SetListener(this);
}

InstallerWindowImpl::~InstallerWindowImpl() {
  transition_.page_type = -1;
  RecordStatsEvent<PageTransitionEvent>(transition_, kStatsLevelDefault);
  if (!settings_->ShouldRunImmediately()) settings_->RemoveObserver(this);
  calculator_->SetListener(nullptr);
  weak_factory_.InvalidateWeakPtrs();
  // Messages that the dialogs still get while they go find neither the
  // window nor its panel.
  options_panel_.reset();
  if (dialog_) {
    DialogProcedure<InstallerWindowImpl>::Detach(dialog_);
    DestroyWindow(dialog_);
  }
}

bool InstallerWindowImpl::Build() {
  HINSTANCE host = GetModuleHandleW(nullptr);
  dialog_ = CreateDialogParamW(host, MAKEINTRESOURCEW(IDD_INSTALLER_WINDOW), nullptr,
                               &DialogProcedure<InstallerWindowImpl>::Handle,
                               reinterpret_cast<LPARAM>(this));
  if (!dialog_) return false;
  if (!options_panel_->Create(dialog_, bold_font_.get())) return false;
  HWND options = options_panel_->hwnd();
  // The panel fills the window and lies below its buttons, which stay
  // visible on it and come first in the tab order.
  RECT client;
  GetClientRect(dialog_, &client);
  SetWindowPos(options, HWND_BOTTOM, 0, 0, client.right, client.bottom, SWP_NOACTIVATE);

  CreatePageControls();
  // With run-immediately the installation starts without the user, so the
  // window opens on its progress.
  if (settings_->ShouldRunImmediately())
    SwitchToPage(kProgressPage);
  else
    SwitchToPage(uninstall_mode_ ? kUninstallPage : kWelcomePage);
  ShowWindow(dialog_, SW_SHOW);

  OnLanguageChanged();
  if (!settings_->IsFetchingFolderDetails()) OnPathChanged();
  ShowPhaseStatus(0);
  return true;
}

void InstallerWindowImpl::CreatePageControls() {
  for (const PageControlRow& row : kPageControlRows) {
    if ((row.mode == RunMode::kInstall && uninstall_mode_) ||
        (row.mode == RunMode::kUninstall && !uninstall_mode_))
      continue;
    HWND options = options_panel_->hwnd();
    HWND window = row.parent == Parent::kIsOptionsPanel ? options
                  : row.parent == Parent::kOptionsPanel ? GetDlgItem(options, row.id)
                                                        : GetDlgItem(dialog_, row.id);
    std::function<bool()> condition;
    switch (row.condition) {
      case ShowCondition::kNone:
        break;
      case ShowCondition::kSingleStream:
        condition = [this] { return settings_->IsSingleStreamInstallation(); };
        break;
      case ShowCondition::kBackAllowed:
        condition = [this] { return !settings_->ShouldRunImmediately() && !uninstall_mode_; };
        break;
      case ShowCondition::kPathInvalid:
        condition = [this] { return !settings_->IsFetchingFolderDetails() && !IsFolderFit(); };
        break;
      case ShowCondition::kFullPackageOffered:
        condition = [this] { return offer_full_package_; };
        break;
    }
    PageControl* control = AddPageControl(window, row.pages, std::move(condition));
    if (row.id == IDC_DELETE_USER_DATA) delete_data_control_ = control;
    if (row.id == IDC_PATH_ERROR) path_error_control_ = control;
  }
}

PageControl* InstallerWindowImpl::AddPageControl(HWND window, PageSet pages,
                                                 std::function<bool()> condition) {
  page_controls_.push_back(std::make_unique<PageControl>(window, pages, std::move(condition)));
  return page_controls_.back().get();
}

INT_PTR InstallerWindowImpl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      // The options page is the panel's plain face, which the dialog's own
      // brush paints.
      if (current_page_ == kOptionsPage) return FALSE;
      RecomposeBackground(false);
      if (composed_background_) {
        PaintBackground(reinterpret_cast<HDC>(wparam), composed_background_.get());
        SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, 1);
        return TRUE;
      }
      return FALSE;
    case WM_WINDOWPOSCHANGED: {
      const auto* position = reinterpret_cast<const WINDOWPOS*>(lparam);
      if ((position->flags & (SWP_NOSIZE | SWP_NOMOVE)) != (SWP_NOSIZE | SWP_NOMOVE))
        RecomposeBackground(true);
      return FALSE;
    }
    case WM_THEMECHANGED:
      RecomposeBackground(true);
      return FALSE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->code == EN_LINK) {
        const auto* link = reinterpret_cast<const ENLINK*>(lparam);
        if (link->msg == WM_LBUTTONUP)
          OnLinkOpened(GetRichEditLinkTarget(link->nmhdr.hwndFrom, *link));
      }
      return FALSE;
    }
    case WM_COMMAND:
      return OnCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
    case WM_CLOSE:
      ConfirmQuit();
      return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_CTLCOLORSTATIC:
      return OnCtlColorStatic(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
  }
  return FALSE;
}

void InstallerWindowImpl::OnInitDialog(HWND dialog) {
  dialog_ = dialog;
  center_image_ = LoadPngBitmap(IDR_CENTER_IMAGE);
  error_image_ = LoadPngBitmap(IDR_ERROR_IMAGE);
  background_image_ = LoadPngBitmap(IDR_BACKGROUND_IMAGE);
  CreateFonts();
  SetIcons();
  PrepareControls();
  if (settings_->ShouldRunImmediately() || uninstall_mode_) return;
  LoadTermsText();
}

void InstallerWindowImpl::CreateFonts() {
  const int pixels_per_inch = GetDeviceCaps(base::win::ScopedWindowDc(nullptr).get(), LOGPIXELSY);
  regular_font_ = MakeFont(kRegularFont, pixels_per_inch);
  bold_font_ = MakeFont(kBoldFont, pixels_per_inch);
  large_font_ = MakeFont(kLargeFont, pixels_per_inch);
  title_font_ = MakeFont(kTitleFont, pixels_per_inch);
}

void InstallerWindowImpl::SetIcons() {
  HINSTANCE host = GetModuleHandleW(nullptr);
  struct IconSlot {
    WPARAM kind;
    int metric_x;
    int metric_y;
    base::win::ScopedIcon* icon;
  };
  for (const IconSlot& slot : {IconSlot{ICON_SMALL, SM_CXSMICON, SM_CYSMICON, &small_icon_},
                               IconSlot{ICON_BIG, SM_CXICON, SM_CYICON, &big_icon_}}) {
    slot.icon->reset(static_cast<HICON>(LoadImageW(host, MAKEINTRESOURCEW(IDI_INSTALLER_ICON),
                                                   IMAGE_ICON, GetSystemMetrics(slot.metric_x),
                                                   GetSystemMetrics(slot.metric_y), 0)));
    if (!*slot.icon) continue;
    auto previous = reinterpret_cast<HICON>(
        SendMessageW(dialog_, WM_SETICON, slot.kind, reinterpret_cast<LPARAM>(slot.icon->get())));
    if (previous && previous != small_icon_.get() && previous != big_icon_.get())
      DestroyIcon(previous);
  }
}

void InstallerWindowImpl::PrepareControls() {
  common_controls::SetWindowSubclass(GetDlgItem(dialog_, IDC_CENTER_IMAGE), &CenterImageProc, 0,
                                     reinterpret_cast<DWORD_PTR>(this));
  struct FontUse {
    int control;
    HFONT font;
  };
  for (const FontUse& use : {FontUse{IDC_UNINSTALL_QUESTION, bold_font_.get()},
                             FontUse{IDC_THANK_YOU_TITLE, large_font_.get()},
                             FontUse{IDC_INSTALL_FAILED_TITLE, large_font_.get()},
                             FontUse{IDC_UNINSTALL_FAILED_TITLE, large_font_.get()},
                             FontUse{IDC_TITLE, title_font_.get()}}) {
    if (use.font)
      SendDlgItemMessageW(dialog_, use.control, WM_SETFONT, reinterpret_cast<WPARAM>(use.font),
                          FALSE);
  }
  HWND agreement = GetDlgItem(dialog_, IDC_AGREEMENT);
  const LRESULT mask = SendMessageW(agreement, EM_GETEVENTMASK, 0, 0);
  SendMessageW(agreement, EM_SETEVENTMASK, 0, mask | ENM_LINK);
  LetKeyboardOpenLinks(agreement);
  HideRichEditCaret(GetDlgItem(dialog_, IDC_TITLE));
}

void InstallerWindowImpl::LoadTermsText() {
  HMODULE host = GetModuleHandleW(nullptr);
  HRSRC resource = FindResourceW(host, MAKEINTRESOURCEW(IDR_TERMS), L"TXT");
  HGLOBAL loaded = resource ? LoadResource(host, resource) : nullptr;
  const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!bytes) {
    VLOG(1) << "No terms text";
    return;
  }
  std::string text(bytes, SizeofResource(host, resource));
  base::ReplaceSubstrings(&text, "\n", "\r\n");
  SetDlgItemTextW(dialog_, IDC_TERMS_TEXT, base::UTF8ToWide(text).c_str());
}

bool InstallerWindowImpl::OnCommand(int id, int notification, HWND control) {
  // A button that the page does not show, or that is disabled, may still be
  // the dialog's default one for a moment: a command from it is not the
  // user's.
  const bool usable = control && IsWindowVisible(control) && IsWindowEnabled(control);
  switch (id) {
    case IDC_OPTIONS_BUTTON:
      transition_.navigation_action = "OPTIONS";
      SwitchToPage(kOptionsPage);
      return true;
    case IDC_ACCEPT_BUTTON:
      if (!usable) return true;
      NotifyObservers("ACCEPT", [](InstallerWindowObserver& observer) { observer.OnAccept(); });
      return true;
    case IDC_FULL_PACKAGE_BUTTON:
      if (!usable) return true;
      NotifyObservers("FULL_PACKAGE",
                      [](InstallerWindowObserver& observer) { observer.OnGetFullPackage(); });
      return true;
    case IDC_TRY_AGAIN_BUTTON:
      if (!usable) return true;
      NotifyObservers("RETRY", [](InstallerWindowObserver& observer) { observer.OnRetry(); });
      return true;
    case IDC_UNINSTALL_BUTTON:
      if (!usable) return true;
      NotifyObservers("UNINSTALL", [](InstallerWindowObserver& observer) { observer.OnAccept(); });
      return true;
    case IDC_BACK_BUTTON:
      transition_.navigation_action = "BACK";
      SwitchToPage(kWelcomePage);
      return true;
    case IDC_AGREEMENT:
      if (notification == kRichEditLinkKeyed) OnLinkOpened(GetRichEditKeyedLinkTarget(control));
      return true;
    case IDC_TERMS_TEXT:
      // The terms are read, not selected: a tab to them selects them whole,
      // and the caret stays at the start of that, where reading begins.
      if (notification == EN_SETFOCUS) {
        CHARRANGE selection = {};
        SendMessageW(control, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        selection.cpMax = selection.cpMin;
        SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
      }
      return true;
    case IDC_CANCEL_BUTTON:
    case IDCANCEL:  // Escape, the keyboard's close button
      ConfirmQuit();
      return true;
    case IDC_DELETE_USER_DATA:
      if (notification == BN_CLICKED) OnDeleteDataClicked(control);
      return true;
  }
  return false;
}

void InstallerWindowImpl::OnLinkOpened(const std::wstring& target) {
  transition_.navigation_action = "TOS";
  if (target == L"tos") SwitchToPage(kTermsPage);
}

INT_PTR InstallerWindowImpl::OnCtlColorStatic(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  if (id == IDC_TERMS_TEXT) return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
  SetTextColor(dc, kTextColor);
  if (auto brush = background_brushes_.find(control); brush != background_brushes_.end())
    return reinterpret_cast<INT_PTR>(brush->second.get());
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
}

void InstallerWindowImpl::RecomposeBackground(bool forced) {
  if (composed_background_ && !forced) return;
  composed_background_ = ComposeBackground(dialog_, background_image_.get());
  background_brushes_.clear();
  // The texts on the picture are transparent where the rich edit can be;
  // where it cannot, it takes the colour of the picture behind it.
  for (int id : {IDC_TITLE, IDC_AGREEMENT}) {
    HWND text = GetDlgItem(dialog_, id);
    SendMessageW(text, EM_SETBKGNDCOLOR, 0,
                 BackgroundColorUnder(dialog_, composed_background_.get(), text));
  }
  // The check box paints its own background, themed or not: it gets the
  // piece of the picture it lies on, so that no box shows around it.
  if (!composed_background_) return;
  HWND check_box = GetDlgItem(dialog_, IDC_DELETE_USER_DATA);
  if (!check_box) return;
  if (base::win::ScopedBrush brush =
          CutBackgroundBrush(dialog_, composed_background_.get(), check_box))
    background_brushes_[check_box] = std::move(brush);
}

// static
LRESULT CALLBACK InstallerWindowImpl::CenterImageProc(HWND window, UINT message, WPARAM wparam,
                                                      LPARAM lparam, UINT_PTR id, DWORD_PTR data) {
  if (message == WM_PAINT) {
    auto* self = reinterpret_cast<InstallerWindowImpl*>(data);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    PaintCenterImage(window, dc, self->center_image_.get(),
                     self->error_page_shown_ ? self->error_image_.get() : nullptr);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_NCDESTROY) common_controls::RemoveWindowSubclass(window, &CenterImageProc, id);
  return common_controls::DefSubclassProc(window, message, wparam, lparam);
}

void InstallerWindowImpl::SwitchToPage(int page) {
  if (page == current_page_) return;
  current_page_ = page;
  SendPageTransition();
  for (const std::unique_ptr<PageControl>& control : page_controls_) control->Update(page);
  error_page_shown_ = page == kErrorPage;
  if (page == kTermsPage) ShowTermsFromTheTop();
  const int focus =
      page >= 0 && page < static_cast<int>(std::size(kDefaultFocus)) ? kDefaultFocus[page] : 0;
  if (focus) {
    // As a tab to the control would: a button that gets the focus so also
    // becomes the default one, which Enter presses.
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, focus)),
                 TRUE);
  } else {
    // No hidden button keeps the focus or stays the default; the progress
    // bar holds the focus, so that Escape still reaches the window.
    SendMessageW(dialog_, DM_SETDEFID, kNoDefaultButton, 0);
    SetFocus(GetDlgItem(dialog_, IDC_PROGRESS_BAR));
  }
  RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void InstallerWindowImpl::ShowTermsFromTheTop() {
  HWND terms = GetDlgItem(dialog_, IDC_TERMS_TEXT);
  SendMessageW(terms, EM_SETSEL, 0, 0);
  SendMessageW(terms, WM_VSCROLL, SB_TOP, 0);
}

void InstallerWindowImpl::SendPageTransition() {
  transition_.page_type = current_page_;
  RecordStatsEvent<PageTransitionEvent>(transition_, kStatsLevelDefault);
  transition_ = {};
}

template <typename Notification>
void InstallerWindowImpl::NotifyObservers(const char* action, Notification notify) {
  if (action) transition_.navigation_action = action;
  std::vector<InstallerWindowObserver*> observers;
  for (InstallerWindowObserver& observer : observers_) observers.push_back(&observer);
  const base::WeakPtr<InstallerWindowImpl> self = weak_factory_.GetWeakPtr();
  for (InstallerWindowObserver* observer : observers) {
    if (!self) return;
    // One told before may have removed another.
    if (!observers_.HasObserver(observer)) continue;
    notify(*observer);
  }
}

void InstallerWindowImpl::ConfirmQuit() {
  const int question = uninstall_mode_ ? IDS_CONFIRM_QUIT_UNINSTALL : IDS_CONFIRM_QUIT_INSTALL;
  if (ShowMessageBox(dialog_, GetLocalizedString(question), MB_ICONQUESTION | MB_YESNO) != IDYES)
    return;
  NotifyObservers("CANCEL", [](InstallerWindowObserver& observer) { observer.OnCancel(); });
}

void InstallerWindowImpl::ShowProgressPage() {
  HWND bar = GetDlgItem(dialog_, IDC_PROGRESS_BAR);
  // The bar starts empty at the progress made so far, which the download
  // in the background may already have advanced.
  const int start = calculator_->GetProgress();
  SendMessageW(bar, PBM_SETRANGE32, start, calculator_->GetMaximum());
  SendMessageW(bar, PBM_SETSTEP, 1, 0);
  SendMessageW(bar, PBM_SETPOS, start, 0);
  SwitchToPage(kProgressPage);
}

void InstallerWindowImpl::ShowError(const std::wstring& text, bool /*from_fetcher*/,
                                    bool offer_full_package, const std::string& details) {
  offer_full_package_ = offer_full_package;
  SwitchToPage(kErrorPage);
  // A second error while the page shows still settles the offer.
  for (const std::unique_ptr<PageControl>& control : page_controls_) {
    if (GetDlgCtrlID(control->window()) == IDC_FULL_PACKAGE_BUTTON) control->Update(current_page_);
  }
  LOG(INFO) << "Displaying error: \"" << base::WideToUTF8(text) << "\" and "
            << (offer_full_package ? "" : "don't ") << "offer full package";
  HWND status = GetDlgItem(dialog_, IDC_STATUS_TEXT);
  SetWindowTextW(status, text.c_str());
  RepaintControl(status);
  transition_.failure_reason = details;
}

void InstallerWindowImpl::ShowFatalError(const std::wstring& text) {
  ShowMessageBox(dialog_, text, MB_ICONERROR | MB_OK);
  transition_.error_displayed = base::WideToUTF8(text);
  NotifyObservers(nullptr, [](InstallerWindowObserver& observer) { observer.OnCancel(); });
}

void InstallerWindowImpl::AddObserver(InstallerWindowObserver* observer) {
  observers_.AddObserver(observer);
}

void InstallerWindowImpl::RemoveObserver(InstallerWindowObserver* observer) {
  observers_.RemoveObserver(observer);
}

void InstallerWindowImpl::ShowPhaseStatus(int phase) {
  std::wstring text;
  if (phase <= kPhaseFetchingPrimaryPackage) {
    text = GetLocalizedString(IDS_DOWNLOADING);
  } else if (phase == kPhasePreparingPackage) {
    text = GetLocalizedString(IDS_EXTRACTING);
  } else if (uninstall_mode_) {
    text = GetLocalizedString(IDS_UNINSTALLING);
  } else if (settings_->GetMode() == kInstallModeCurrentUser) {
    std::wstring user;
    if (!GetUserDisplayName(&user)) GetCurrentUserName(&user);
    text = GetLocalizedString(IDS_INSTALLING_FOR_CURRENT_USER, user);
  } else {
    text = GetLocalizedString(IDS_INSTALLING);
  }
  if (text.empty()) return;
  HWND status = GetDlgItem(dialog_, IDC_STATUS_TEXT);
  SetWindowTextW(status, text.c_str());
  RepaintControl(status);
}

void InstallerWindowImpl::OnSettingsChanged() { RefreshOptions(); }

void InstallerWindowImpl::OnLanguageChanged() {
  UpdateLanguageTexts();
  // The texts that depend on the folder too (Accept, the agreement, the
  // folder's error) follow once its details are known.
  if (!settings_->IsFetchingFolderDetails()) RefreshOptions();
}

void InstallerWindowImpl::OnPathChanged() {
  // The user must choose another folder before anything can go on. An
  // uninstallation has no folder to choose: its own page leads to the error.
  if (!uninstall_mode_ && !IsFolderFit()) SwitchToPage(kOptionsPage);
  RefreshOptions();
}

bool InstallerWindowImpl::IsFolderFit() const {
  return IsFolderFitFor(settings_->GetFolderDetails().GetStatus(), uninstall_mode_);
}

void InstallerWindowImpl::RefreshOptions() {
  const InstallationFolderDetails& details = settings_->GetFolderDetails();
  const bool fit = IsFolderFit();
  const bool shield = fit && GetSecurityUtils()->RequiresElevation(settings_->GetAllUsers(),
                                                                   details.HasWriteAccess());
  if (uninstall_mode_) {
    RefreshUninstallOptions(shield);
    return;
  }

  const std::wstring accept = GetLocalizedString(
      details.IsExistingInstallation() || details.HasStarter() ? IDS_ACCEPT_AND_UPGRADE
                                                               : IDS_ACCEPT_AND_INSTALL);
  HWND accept_button = GetDlgItem(dialog_, IDC_ACCEPT_BUTTON);
  SetWindowTextW(accept_button, accept.c_str());
  SetRichEditTextWithLinks(GetDlgItem(dialog_, IDC_AGREEMENT),
                           GetLocalizedString(IDS_TERMS_OF_SERVICE_NOTICE, accept), kLinkColor);
  SetShield(accept_button, shield);
  SetShield(GetDlgItem(dialog_, IDC_TRY_AGAIN_BUTTON), shield);

  // Nothing goes on from an unusable folder: not even back to the welcome
  // page, whose Accept would start with it.
  EnableWindow(accept_button, fit);
  EnableWindow(GetDlgItem(dialog_, IDC_BACK_BUTTON), fit);

  if (path_error_control_) path_error_control_->Update(current_page_);
  options_panel_->Refresh();
}

void InstallerWindowImpl::RefreshUninstallOptions(bool shield) {
  SetShield(GetDlgItem(dialog_, IDC_UNINSTALL_BUTTON), shield);
  if (delete_data_control_) delete_data_control_->Update(current_page_);
  SetChecked(GetDlgItem(dialog_, IDC_DELETE_USER_DATA), settings_->GetDeleteProfile());
}

void InstallerWindowImpl::OnDeleteDataClicked(HWND check_box) {
  if (settings_->IsModifiable()) {
    CountChange(&PageTransitionDetails::changed_delete_profile_counter);
    settings_->SetDeleteProfile(IsChecked(check_box));
  } else {
    RefreshOptions();
  }
  RepaintControl(check_box);
}

void InstallerWindowImpl::CountChange(Counter counter) {
  std::optional<int32_t>& count = transition_.*counter;
  count = count.has_value() ? *count + 1 : 1;
}

void InstallerWindowImpl::OnQuitRequested() { ConfirmQuit(); }

void InstallerWindowImpl::OnProgressChanged(int value) { SetProgress(value); }

void InstallerWindowImpl::SetProgress(int value) {
  // Small advances move the bar step by step, so that it animates; large
  // ones jump.
  constexpr int kLargestStepped = 10;
  HWND bar = GetDlgItem(dialog_, IDC_PROGRESS_BAR);
  const int position = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
  const int ahead = value - position;
  if (ahead > kLargestStepped) {
    SendMessageW(bar, PBM_SETPOS, value, 0);
  } else {
    for (int step = 0; step < ahead; ++step) SendMessageW(bar, PBM_STEPIT, 0, 0);
  }
}

void InstallerWindowImpl::UpdateLanguageTexts() {
  SetControlTexts(dialog_, uninstall_mode_ ? std::span<const ControlText>(kUninstallTexts)
                                           : std::span<const ControlText>(kInstallTexts));
  UpdateTitle();
  SetWindowTextW(dialog_, GetLocalizedString(IDS_INSTALLER_TITLE).c_str());
  RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  if (uninstall_mode_) return;
  options_panel_->UpdateLanguageTexts();
  FitFullPackageButton();
}

void InstallerWindowImpl::UpdateTitle() {
  HWND title = GetDlgItem(dialog_, IDC_TITLE);
  const std::wstring product = GetLocalizedString(IDS_PRODUCT_BANNER);
  const std::wstring text = GetLocalizedString(IDS_WELCOME_BANNER, product);
  SetWindowTextW(title, text.c_str());
  SetRichEditTextColor(title, kTextColor);
  // The product's name stands out in its own colour.
  const size_t start = product.empty() ? std::wstring::npos : text.find(product);
  if (start != std::wstring::npos) {
    SetRichEditRangeColor(title, kTitleProductColor, static_cast<LONG>(start),
                          static_cast<LONG>(start + product.size()));
  }
  FitRichEditLineToWidth(title, kTitleFont.points, kSmallestTitlePoints);
  // No selection left showing.
  SendMessageW(title, EM_SETSEL, 0, 0);
}

void InstallerWindowImpl::FitFullPackageButton() {
  HWND button = GetDlgItem(dialog_, IDC_FULL_PACKAGE_BUTTON);
  HWND try_again = GetDlgItem(dialog_, IDC_TRY_AGAIN_BUTTON);
  HWND back = GetDlgItem(dialog_, IDC_BACK_BUTTON);
  if (!button || !try_again || !back || !regular_font_) return;
  const std::wstring text = WindowText(button);
  const base::win::ScopedWindowDc dc(button);
  HGDIOBJ previous = SelectObject(dc.get(), regular_font_.get());
  SIZE extent = {};
  GetTextExtentExPointW(dc.get(), text.c_str(), static_cast<int>(text.size()), 0, nullptr, nullptr,
                        &extent);

  // Its right and bottom edges stay by the Try Again button: it grows to the
  // left as far as the Back button, which shares the row, and a text longer
  // than that wraps onto more lines, for which it grows upwards.
  const RECT area = RectInDialog(button, dialog_);
  const RECT try_again_area = RectInDialog(try_again, dialog_);
  const RECT back_area = RectInDialog(back, dialog_);
  const int gap = try_again_area.left - area.right;
  const int narrowest = try_again_area.right - try_again_area.left;
  const int widest = std::max(narrowest, static_cast<int>(area.right - back_area.right - gap));
  const int width = std::clamp<int>(extent.cx + kButtonTextPadding, narrowest, widest);
  int height = try_again_area.bottom - try_again_area.top;
  LONG style = GetWindowLongW(button, GWL_STYLE) & ~BS_MULTILINE;
  if (extent.cx + kButtonTextPadding > width) {
    RECT wrapped = {0, 0, width - kButtonTextPadding, 0};
    DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &wrapped,
              DT_CALCRECT | DT_WORDBREAK);
    height += wrapped.bottom - extent.cy;
    style |= BS_MULTILINE;
  }
  SelectObject(dc.get(), previous);
  SetWindowLongW(button, GWL_STYLE, style);
  SetWindowPos(button, nullptr, area.right - width, area.bottom - height, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void InstallerWindowImpl::RepaintControl(HWND control) {
  if (!control) return;
  RECT area = RectInDialog(control, dialog_);
  RedrawWindow(dialog_, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace installer
