// The installer's one window: a modeless dialog of the host executable with
// six pages (welcome, uninstall question, terms, options, progress, error),
// the options panel on the options page, and the record of
// what the user did on each page for the page-transition statistics. It
// tells its observers what the user decided, keeps its controls in step with
// the settings and moves its progress bar with the progress calculator.
// Every resource is the host's. UI thread only.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_INSTALLER_WINDOW_IMPL_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_INSTALLER_WINDOW_IMPL_H_

#include <windows.h>

#include <richedit.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/avro_stats/stats_records.h"
#include "desktop/windows/installer/settings/settings.h"
#include "desktop/windows/installer/ui/installer_window.h"
#include "desktop/windows/installer/ui/options_panel.h"
#include "desktop/windows/installer/ui/page_control.h"
#include "desktop/windows/installer/ui/progress_calculator.h"

namespace installer {

template <typename Owner>
class DialogProcedure;

class InstallerWindowImpl : public InstallerWindow,
                            public SettingsObserver,
                            public ProgressCalculatorListener,
                            public OptionsPanelDelegate {
 public:
  enum Page : int {
    kWelcomePage = 0,
    kUninstallPage = 1,
    kTermsPage = 2,
    kOptionsPage = 3,
    kProgressPage = 4,
    kErrorPage = 5,
    kNoPage = 6,
  };

  // The window for an installation or, with |uninstall_mode|, for an
  // uninstallation, shown on its first page; none when the host lacks its
  // dialogs. |settings| and |calculator| must outlive it.
  static std::unique_ptr<InstallerWindow> Create(Settings* settings, ProgressCalculator* calculator,
                                                 bool uninstall_mode);
  // In the mode of this process's command line.
  static std::unique_ptr<InstallerWindow> Create(Settings* settings,
                                                 ProgressCalculator* calculator);

  InstallerWindowImpl(const InstallerWindowImpl&) = delete;
  InstallerWindowImpl& operator=(const InstallerWindowImpl&) = delete;
  ~InstallerWindowImpl() override;

  // InstallerWindow:
  HWND GetHwnd() const override { return dialog_; }
  void ShowProgressPage() override;
  void ShowError(const std::wstring& text, bool from_fetcher, bool offer_full_package,
                 const std::string& details) override;
  void ShowFatalError(const std::wstring& text) override;
  void AddObserver(InstallerWindowObserver* observer) override;
  void RemoveObserver(InstallerWindowObserver* observer) override;
  void ShowPhaseStatus(int phase) override;

  // SettingsObserver:
  void OnSettingsChanged() override;
  void OnLanguageChanged() override;
  void OnPathChanged() override;

  // ProgressCalculatorListener:
  void OnProgressChanged(int value) override;

 private:
  InstallerWindowImpl(Settings* settings, ProgressCalculator* calculator, bool uninstall_mode);

  bool Build();
  void CreatePageControls();
  PageControl* AddPageControl(HWND window, PageSet pages, std::function<bool()> condition);

  // The main dialog.
  friend class DialogProcedure<InstallerWindowImpl>;
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void OnInitDialog(HWND dialog);
  void CreateFonts();
  void SetIcons();
  void PrepareControls();
  void LoadTermsText();
  // False when the command was not the window's.
  bool OnCommand(int id, int notification, HWND control);
  // A link of the agreement was clicked or opened by key.
  void OnLinkOpened(const std::wstring& target);
  INT_PTR OnCtlColorStatic(HDC dc, HWND control);
  void RecomposeBackground(bool forced);
  static LRESULT CALLBACK CenterImageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                          UINT_PTR id, DWORD_PTR data);

  void SwitchToPage(int page);
  // The terms are read from their start whenever their page opens.
  void ShowTermsFromTheTop();
  void SendPageTransition();
  void ConfirmQuit();
  void SetProgress(int value);
  void UpdateLanguageTexts();
  void UpdateTitle();
  void FitFullPackageButton();
  // Whether this run can go on from the chosen folder.
  bool IsFolderFit() const;
  // Every control of the window that shows a setting, the panel's with them.
  void RefreshOptions();
  void RefreshUninstallOptions(bool shield);
  void OnDeleteDataClicked(HWND check_box);

  // OptionsPanelDelegate:
  void CountChange(Counter counter) override;
  void OnQuitRequested() override;
  // Repaints the part of the main dialog that |control| covers.
  void RepaintControl(HWND control) override;

  // Tells every observer, stopping when one of them destroys the window:
  // nothing of the window may be touched after this returns.
  template <typename Notification>
  void NotifyObservers(const char* action, Notification notify);

  Settings* const settings_;
  ProgressCalculator* const calculator_;
  const bool uninstall_mode_;

  HWND dialog_ = nullptr;
  std::unique_ptr<OptionsPanel> options_panel_;
  base::win::ScopedFont regular_font_;
  base::win::ScopedFont bold_font_;
  base::win::ScopedFont large_font_;
  base::win::ScopedFont title_font_;
  base::win::ScopedIcon small_icon_;
  base::win::ScopedIcon big_icon_;
  base::ObserverList<InstallerWindowObserver> observers_;
  base::win::ScopedBitmap center_image_;
  base::win::ScopedBitmap error_image_;
  base::win::ScopedBitmap background_image_;
  base::win::ScopedBitmap composed_background_;
  bool error_page_shown_ = false;
  int current_page_ = kNoPage;
  std::vector<std::unique_ptr<PageControl>> page_controls_;
  bool offer_full_package_ = false;
  PageControl* delete_data_control_ = nullptr;
  PageControl* path_error_control_ = nullptr;
  std::map<HWND, base::win::ScopedBrush> background_brushes_;
  PageTransitionDetails transition_;

  base::WeakPtrFactory<InstallerWindowImpl> weak_factory_{this};
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_INSTALLER_WINDOW_IMPL_H_
