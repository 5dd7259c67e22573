/*
 * Runs a Win32 child dialog whose controls mirror a settings object held by the caller. Control
 * notifications arrive in HandleMessage, which passes them to small handlers that read the
 * control, then either write the value to the settings or restore what the controls show. Data
 * comes back through Refresh, which copies the settings into the controls, and
 * UpdateLanguageTexts, which reloads the strings and refills the language and install-for boxes.
 * UpdateLanguageTexts has to run before Refresh can select an install-for entry, because it is
 * what adds those entries. Both need the dialog made by Create.
 */
#include "desktop/windows/installer/ui/options_panel.h"

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/win/com_ptr.h"
#include "base/win/windows_version.h"
#include "desktop/windows/installer/common/default_handler.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/service/user_names.h"
#include "desktop/windows/installer/settings/settings_start_check.h"
#include "desktop/windows/installer/ui/dialog_controls.h"
#include "desktop/windows/installer/ui/dialog_procedure.h"
#include "desktop/windows/installer/ui/dialog_resources.h"
#include "desktop/windows/l10n_handler/l10n_handler.h"
#include "desktop/windows/l10n_handler/string_ids.h"

namespace installer {

namespace {

using l10n::GetLocalizedString;

constexpr COLORREF kTextColor = RGB(0, 0, 0);
constexpr COLORREF kErrorTextColor = RGB(255, 0, 0);
// In pixels. Setting a maximum width also lets the tooltip break lines, which its multi-line text
// needs.
constexpr int kTooltipWidth = 300;

constexpr ControlText kTexts[] = {
    {IDC_LANGUAGE_LABEL, IDS_LANGUAGE},
    {IDC_INSTALL_FOR_LABEL, IDS_INSTALL_FOR},
    {IDC_PATH_LABEL, IDS_INSTALL_PATH},
    {IDC_CHANGE_FOLDER_BUTTON, IDS_CHANGE},
    {IDC_PATH_ERROR, IDS_INSTALL_PATH_INVALID},
    {IDC_DEFAULT_BROWSER_CHECK, IDS_MAKE_DEFAULT_BROWSER},
    {IDC_IMPORT_DATA_CHECK, IDS_IMPORT_BROWSER_DATA},
    {IDC_SHARE_USAGE_CHECK, IDS_SHARE_USAGE_DATA},
};

// The entries of the install-for box, by index.
constexpr int kInstallForEntries[] = {IDS_ALL_USERS, IDS_CURRENT_USER, IDS_STANDALONE_INSTALL};
// Runs parallel to kInstallForEntries: the selected index picks the mode here. Refresh spells out
// the same order as 0, 1 and 2, so a new or moved entry must be changed in all three places.
constexpr InstallMode kInstallForModes[] = {kInstallModeAllUsers, kInstallModeCurrentUser,
                                            kInstallModeStandalone};

// The text of the item at |index|, or empty when the box reports an error. CB_GETLBTEXTLEN leaves
// out the terminating null but CB_GETLBTEXT writes it, hence the extra character: "C:\Apps" has
// length 7, gets a buffer of 8, and is cut back to the 7 characters copied.
std::wstring ComboItemText(HWND box, LRESULT index) {
  const LRESULT length = SendMessageW(box, CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR) return {};
  std::wstring text(length + 1, L'\0');
  const LRESULT copied =
      SendMessageW(box, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == CB_ERR ? 0 : copied);
  return text;
}

// Whether the default-browser choice can be carried out on this Windows.
bool CanOfferDefaultBrowser() {
  const base::win::Version version = base::win::GetVersion();
  // Windows 8 and 8.1 leave the choice to the user alone.
  if (version == base::win::VERSION_WIN8 || version == base::win::VERSION_WIN8_1) return false;
  // From Windows 10 on, the answer depends on the handler API being there. Versions older than
  // Windows 8 pass both tests and get true.
  if (version >= base::win::VERSION_WIN10) return IsDefaultHandlerApiAvailable();
  return true;
}

// Preselects the starting folder once the browse dialog is up. |data| is BROWSEINFOW::lParam, and
// TRUE tells the dialog that it is a path string and not an item id list.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

using ScopedItemIdList = base::win::ScopedGeneric<base::win::CoTaskMemTraits<PIDLIST_ABSOLUTE>>;

// The file-system path of a folder the user chose; empty when it has none.
std::wstring PathOfItem(PIDLIST_ABSOLUTE item) {
  // The shell's parsing name comes first because it is not held to MAX_PATH, as
  // SHGetPathFromIDListW below is. That call serves as the fallback when a step fails or the name
  // comes back in another STRRET form.
  base::win::ComPtr<IShellFolder> desktop;
  STRRET name = {};
  if (SUCCEEDED(SHGetDesktopFolder(&desktop)) &&
      SUCCEEDED(desktop->GetDisplayNameOf(item, SHGDN_FORPARSING, &name)) &&
      name.uType == STRRET_WSTR) {
    // A STRRET_WSTR name is allocated by the shell and belongs to the caller, so it is owned here
    // before being copied into the result.
    base::win::ScopedCoTaskMemString text(name.pOleStr);
    return text.get();
  }
  wchar_t path[MAX_PATH] = {};
  if (SHGetPathFromIDListW(item, path)) return path;
  return {};
}

}  // namespace

OptionsPanel::OptionsPanel(Settings* settings, OptionsPanelDelegate* delegate)
    : settings_(settings), delegate_(delegate) {
  // An empty line of the host's list names no language to offer.
  for (std::wstring& tag : l10n::GetL10nHandler().GetAvailableLanguages()) {
    // Positions in languages_ are stored as item data in the language box, so the list must not be
    // reordered while that box is filled.
    if (!tag.empty()) languages_.push_back(std::move(tag));
  }
}

OptionsPanel::~OptionsPanel() {
  // Done by hand because members are destroyed only after this body, which would be after Detach.
  tooltip_.reset();
  // The dialog goes with the window that it is a child of.
  DialogProcedure<OptionsPanel>::Detach(dialog_);
}

bool OptionsPanel::Create(HWND window, HFONT error_font) {
  // Must be set before the dialog is made: WM_INITDIALOG is sent while CreateDialogParamW is still
  // running, and OnInitDialog reads the font.
  error_font_ = error_font;
  // Resources are the host executable's, not this library's.
  return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_OPTIONS_PANEL), window,
                            &DialogProcedure<OptionsPanel>::Handle,
                            reinterpret_cast<LPARAM>(this)) != nullptr;
}

// TRUE means the message was handled and FALSE leaves it to the dialog's default handling. The
// WM_CTLCOLOR messages are an exception to the usual dialog result: their brush is returned
// directly. The brushes are stock objects, so nobody has to delete them.
INT_PTR OptionsPanel::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int notification = HIWORD(wparam);
      HWND control = reinterpret_cast<HWND>(lparam);
      switch (id) {
        case IDC_LANGUAGE_BOX:
          if (notification == CBN_SELCHANGE) {
            // Counted before OnLanguageSelected checks whether the settings can be modified, so a
            // choice that is then put back counts too.
            delegate_->CountChange(&PageTransitionDetails::changed_language_counter);
            OnLanguageSelected();
          }
          return TRUE;
        case IDC_INSTALL_FOR_BOX:
          if (notification == CBN_SELCHANGE) {
            delegate_->CountChange(&PageTransitionDetails::changed_install_mode_counter);
            OnInstallForChanged();
          }
          return TRUE;
        case IDC_PATH_BOX:
          OnPathBoxCommand(control, notification);
          return TRUE;
        case IDC_CHANGE_FOLDER_BUTTON:
          BrowseForFolder();
          return TRUE;
        case IDC_DEFAULT_BROWSER_CHECK:
        case IDC_IMPORT_DATA_CHECK:
        case IDC_SHARE_USAGE_CHECK:
          if (notification == BN_CLICKED) {
            OnCheckBoxClicked(id);
            delegate_->RepaintControl(control);
          }
          return TRUE;
        case IDCANCEL:
          // Escape inside the panel is the window's.
          delegate_->OnQuitRequested();
          return TRUE;
      }
      return FALSE;
    }
    case WM_CTLCOLORSTATIC: {
      HWND control = reinterpret_cast<HWND>(lparam);
      const int id = GetDlgCtrlID(control);
      // Check boxes ask for their colours through this message as well. They get a solid white
      // background, while the labels below are drawn transparently.
      if (id == IDC_DEFAULT_BROWSER_CHECK || id == IDC_IMPORT_DATA_CHECK ||
          id == IDC_SHARE_USAGE_CHECK)
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, id == IDC_PATH_ERROR ? kErrorTextColor : kTextColor);
      SetBkMode(dc, TRANSPARENT);
      // With a null brush nothing erases the old text of a label. That is why Refresh asks the
      // delegate to repaint the path error after changing it.
      return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    }
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
  }
  return FALSE;
}

void OptionsPanel::OnInitDialog(HWND dialog) {
  dialog_ = dialog;
  // In this case the rest of the setup is skipped and tooltip_ stays null, so later code has to
  // test it before use.
  if (settings_->ShouldRunImmediately()) return;
  ShowWindow(GetDlgItem(dialog, IDC_DEFAULT_BROWSER_CHECK),
             CanOfferDefaultBrowser() ? SW_SHOWNOACTIVATE : SW_HIDE);
  if (error_font_) {
    SendDlgItemMessageW(dialog, IDC_PATH_ERROR, WM_SETFONT, reinterpret_cast<WPARAM>(error_font_),
                        FALSE);
  }
  // The Change button stands as tall as the path box beside it.
  RECT box;
  RECT button;
  GetClientRect(GetDlgItem(dialog, IDC_PATH_BOX), &box);
  GetClientRect(GetDlgItem(dialog, IDC_CHANGE_FOLDER_BUTTON), &button);
  // Client rectangles start at 0,0, so right and bottom are the width and height. A button of 75
  // by 23 beside a box 25 high becomes 75 by 25; SWP_NOMOVE makes the zero position ignored.
  SetWindowPos(GetDlgItem(dialog, IDC_CHANGE_FOLDER_BUTTON), nullptr, 0, 0, button.right,
               box.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CreateInstallForTooltip();
}

void OptionsPanel::CreateInstallForTooltip() {
  tooltip_.reset(CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_USEVISUALSTYLE,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 dialog_, nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!tooltip_) return;
  // The tool has to be added before its text can be updated. The text is sent again once the
  // maximum width is in force.
  UpdateInstallForTooltip(TTM_ADDTOOLW);
  SendMessageW(tooltip_.get(), TTM_SETMAXTIPWIDTH, 0, kTooltipWidth);
  UpdateInstallForTooltip(TTM_UPDATETIPTEXTW);
}

// Sends the tooltip |message| about its one tool, the install-for box, with
// the text in the run's language.
void OptionsPanel::UpdateInstallForTooltip(UINT message) {
  const std::wstring tip = BuildInstallForTooltipText();
  TOOLINFOW tool = {};
  tool.cbSize = sizeof(tool);
  // TTF_IDISHWND says that uId is a window handle, and TTF_SUBCLASS lets the tooltip watch that
  // window's mouse messages itself, so none need relaying. The hwnd and uId pair identifies the
  // tool, so it must be the same when adding and when updating.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = dialog_;
  tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog_, IDC_INSTALL_FOR_BOX));
  tool.lpszText = const_cast<wchar_t*>(tip.c_str());
  SendMessageW(tooltip_.get(), message, 0, reinterpret_cast<LPARAM>(&tool));
}

std::wstring OptionsPanel::BuildInstallForTooltipText() const {
  std::vector<std::wstring> parts;
  // Relies on the string ids being consecutive, a heading and its description in turn for each of
  // the three kinds. The six strings fill $1 to $6, so an id inserted in this range would shift
  // the texts.
  for (int id = IDS_ALL_USERS_HEADING; id <= IDS_STANDALONE_DESCRIPTION; ++id)
    parts.push_back(GetLocalizedString(id));
  // Each kind's heading on a line, its description below it. A tooltip
  // draws a tab as a box, so nothing is indented by one.
  return base::ReplaceStringPlaceholders(L"$1\n$2\n\n$3\n$4\n\n$5\n$6", parts);
}

// Does not touch the language box; FillLanguageBox alone sets its selection.
void OptionsPanel::Refresh() {
  HWND install_for = GetDlgItem(dialog_, IDC_INSTALL_FOR_BOX);
  EnableWindow(install_for, settings_->IsFreshInstall());
  const InstallMode mode = settings_->GetMode();
  SendMessageW(install_for, CB_SETCURSEL,
               mode == kInstallModeAllUsers      ? 0
               : mode == kInstallModeCurrentUser ? 1
                                                 : 2,
               0);

  HWND default_browser = GetDlgItem(dialog_, IDC_DEFAULT_BROWSER_CHECK);
  EnableWindow(default_browser, settings_->CanCreateShortcuts());
  SetChecked(default_browser, settings_->GetDefaultBrowser());
  SetChecked(GetDlgItem(dialog_, IDC_IMPORT_DATA_CHECK), settings_->GetImportBrowserData());
  // Checked when either kind is on. With one on and the other off the box shows checked, and a
  // click that clears it turns both off.
  SetChecked(GetDlgItem(dialog_, IDC_SHARE_USAGE_CHECK),
             settings_->GetEnableTarnaStats() || settings_->GetEnableInstallerStats());

  FillPathBox();

  HWND path_error = GetDlgItem(dialog_, IDC_PATH_ERROR);
  if (settings_->GetFolderDetails().GetStatus() != kFolderUsable)
    SetWindowTextW(path_error, GetPathErrorText().c_str());
  delegate_->RepaintControl(path_error);
}

// kTexts gives the path error its general invalid-path text whatever the folder's state, so a
// Refresh must follow for a message about missing space to show.
void OptionsPanel::UpdateLanguageTexts() {
  SetControlTexts(dialog_, kTexts);
  FillLanguageBox();
  FillInstallForBox();
  if (tooltip_) UpdateInstallForTooltip(TTM_UPDATETIPTEXTW);
}

std::wstring OptionsPanel::GetPathErrorText() const {
  const InstallationFolderDetails& details = settings_->GetFolderDetails();
  switch (details.GetStatus()) {
    case kFolderNotEnoughSpace:
      return GetLocalizedString(IDS_INSUFFICIENT_SPACE,
                                FormatDiskSpaceNeeded(details.GetLowSpaceVolumes()));
    case kFolderInvalid:
      return GetLocalizedString(IDS_INSTALL_PATH_INVALID);
    case kFolderUsable:
      break;
  }
  return {};
}

void OptionsPanel::FillPathBox() {
  HWND box = GetDlgItem(dialog_, IDC_PATH_BOX);
  // The box is refilled at every keystroke in it. CB_RESETCONTENT would empty
  // the edit field too, and the caret with it; deleting the items one by one
  // leaves the field as the user is typing it.
  const std::wstring shown = WindowText(box);
  const LRESULT edit_selection = SendMessageW(box, CB_GETEDITSEL, 0, 0);
  // Goes from the last item down, so no deletion shifts an index still to come. A CB_ERR count is
  // negative and ends the loop at once.
  for (LRESULT index = SendMessageW(box, CB_GETCOUNT, 0, 0); index > 0; --index)
    SendMessageW(box, CB_DELETESTRING, index - 1, 0);
  const base::FilePath current = settings_->GetInstallFolder();
  LRESULT match = CB_ERR;
  for (const base::FilePath& folder : settings_->GetDefaultInstallFolders()) {
    const LRESULT index =
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(folder.value().c_str()));
    // The first default folder equal to the current one wins, ignoring case as Windows paths do.
    if (match == CB_ERR && index >= 0 &&
        base::FilePath::CompareIgnoreCase(folder.value(), current.value()) == 0)
      match = index;
  }
  // Selecting an item also writes its text to the edit field. A folder that is not among the
  // defaults is written as plain text instead.
  if (match != CB_ERR)
    SendMessageW(box, CB_SETCURSEL, match, 0);
  else
    SetPathBoxText(box, current.value());
  // The caret or selection is put back only if the text is still what the user saw; in a different
  // text the old offsets would mean nothing.
  if (WindowText(box) == shown)
    SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(LOWORD(edit_selection), HIWORD(edit_selection)));
}

// At CBN_SELCHANGE the edit field may still hold the previous text, so a selected item is read
// from the list. The field counts only when nothing is selected.
std::wstring OptionsPanel::GetPathBoxText(HWND box) const {
  const LRESULT selected = SendMessageW(box, CB_GETCURSEL, 0, 0);
  if (selected != CB_ERR) return ComboItemText(box, selected);
  return WindowText(box);
}

void OptionsPanel::SetPathBoxText(HWND box, const std::wstring& path) {
  // Leaves the field alone when it already shows |path|, so a refill during typing does not
  // rewrite the text under the caret.
  if (GetPathBoxText(box) == path) return;
  const LRESULT match = SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(path.c_str()));
  // Without a match this passes CB_ERR (-1), which clears both the selection and the edit field.
  // The text must therefore be set after it, not before.
  SendMessageW(box, CB_SETCURSEL, match, 0);
  if (match == CB_ERR) SetWindowTextW(box, path.c_str());
}

void OptionsPanel::ApplyPathFromBox(HWND box) {
  if (settings_->IsModifiable())
    settings_->SetInstallFolderText(GetPathBoxText(box));
  else
    Refresh();
}

void OptionsPanel::OnPathBoxCommand(HWND box, int notification) {
  if (notification == CBN_EDITCHANGE) {
    delegate_->CountChange(&PageTransitionDetails::edited_install_path_counter);
  } else if (notification == CBN_SELCHANGE) {
    delegate_->CountChange(&PageTransitionDetails::changed_install_path_counter);
  } else {
    // Other notifications, such as focus changes or the list dropping down, change no path.
    return;
  }
  ApplyPathFromBox(box);
}

// Shows the shell's modal folder dialog, owned by the installer window. BIF_NEWDIALOGSTYLE needs
// COM initialized on this thread as a single-threaded apartment.
void OptionsPanel::BrowseForFolder() {
  HWND box = GetDlgItem(dialog_, IDC_PATH_BOX);
  const std::wstring title = GetLocalizedString(IDS_BROWSE_FOR_FOLDER);
  const std::wstring start = WindowText(box);
  BROWSEINFOW browse = {};
  browse.hwndOwner = GetParent(dialog_);
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  if (!start.empty()) {
    browse.lpfn = &BrowseCallback;
    // |browse| holds bare pointers into |title| and |start|, so both strings must live until
    // SHBrowseForFolderW returns.
    browse.lParam = reinterpret_cast<LPARAM>(start.c_str());
  }
  ScopedItemIdList item(SHBrowseForFolderW(&browse));
  // Null when the user cancels; the box and the settings then stay as they were.
  if (!item) return;
  const std::wstring path = PathOfItem(item.get());
  if (path.empty()) return;
  // The box is written first because ApplyPathFromBox takes the path from it.
  SetPathBoxText(box, path);
  ApplyPathFromBox(box);
}

void OptionsPanel::OnInstallForChanged() {
  if (!settings_->IsModifiable()) {
    Refresh();
    return;
  }
  const LRESULT selected = SendDlgItemMessageW(dialog_, IDC_INSTALL_FOR_BOX, CB_GETCURSEL, 0, 0);
  // The lower bound also rejects CB_ERR, which is -1.
  if (selected >= 0 && selected < static_cast<LRESULT>(std::size(kInstallForModes)))
    settings_->SetMode(kInstallForModes[selected]);
}

void OptionsPanel::OnLanguageSelected() {
  if (settings_->IsModifiable()) {
    const LRESULT selected = SendDlgItemMessageW(dialog_, IDC_LANGUAGE_BOX, CB_GETCURSEL, 0, 0);
    // An item's position need not equal its index in languages_, since additions can fail or a box
    // can sort its items. The index is therefore read from the item data, and only when something
    // is selected.
    const LRESULT index = selected == CB_ERR ? CB_ERR
                                             : SendDlgItemMessageW(dialog_, IDC_LANGUAGE_BOX,
                                                                   CB_GETITEMDATA, selected, 0);
    if (index >= 0 && index < static_cast<LRESULT>(languages_.size()))
      settings_->SetLanguage(languages_[index]);
  } else {
    // The other controls are put back by the refresh; this box only ever
    // follows a change of the language itself.
    FillLanguageBox();
  }
  Refresh();
}

void OptionsPanel::OnCheckBoxClicked(int id) {
  if (!settings_->IsModifiable()) {
    Refresh();
    return;
  }
  // Read from the control after the click, so this is the new state.
  const bool checked = IsChecked(GetDlgItem(dialog_, id));
  switch (id) {
    case IDC_DEFAULT_BROWSER_CHECK:
      delegate_->CountChange(&PageTransitionDetails::changed_make_default_browser_counter);
      settings_->SetDefaultBrowser(checked);
      break;
    case IDC_IMPORT_DATA_CHECK:
      delegate_->CountChange(&PageTransitionDetails::changed_import_data_counter);
      settings_->SetImportBrowserData(checked);
      break;
    case IDC_SHARE_USAGE_CHECK:
      // One box stands for both kinds of usage data.
      delegate_->CountChange(&PageTransitionDetails::changed_enable_stats_counter);
      settings_->SetEnableTarnaStats(checked);
      settings_->SetEnableInstallerStats(checked);
      break;
  }
}

void OptionsPanel::FillLanguageBox() {
  HWND box = GetDlgItem(dialog_, IDC_LANGUAGE_BOX);
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  // The first item is selected when none matches the current language.
  LRESULT selection = 0;
  for (size_t i = 0; i < languages_.size(); ++i) {
    // Each language is offered under its own name.
    const std::wstring name =
        l10n::GetL10nHandler().GetStringForLanguage(languages_[i], IDS_LANGUAGE_NAME);
    const LRESULT index =
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (index < 0 || SendMessageW(box, CB_SETITEMDATA, index, static_cast<LPARAM>(i)) == CB_ERR) {
      LOG(ERROR) << "Adding item #" << i << "to the language dropdown failed";
      continue;
    }
    if (base::EqualsCaseInsensitiveASCII(languages_[i], settings_->GetLanguage()))
      selection = index;
  }
  SendMessageW(box, CB_SETCURSEL, selection, 0);
}

void OptionsPanel::FillInstallForBox() {
  HWND box = GetDlgItem(dialog_, IDC_INSTALL_FOR_BOX);
  // Read before CB_RESETCONTENT, which drops the selection along with the items. On the first fill
  // nothing is selected, so the first entry is used until Refresh applies the mode.
  LRESULT selection = SendMessageW(box, CB_GETCURSEL, 0, 0);
  if (selection == CB_ERR) selection = 0;
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  for (int id : kInstallForEntries) {
    std::wstring text = GetLocalizedString(id);
    std::wstring user;
    // For a user named user1 the entry ends in " (user1)". When the name cannot be had, the entry
    // stays without it.
    if (id == IDS_CURRENT_USER && GetCurrentUserName(&user)) text += L" (" + user + L")";
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessageW(box, CB_SETCURSEL, selection, 0);
}

}  // namespace installer
