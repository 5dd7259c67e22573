// The options panel: the host's child dialog that the installer window shows
// on its options page, where the user chooses the language, the kind of
// installation, the folder and three choices. The settings are the model:
// each handler either changes them (they answer with a notification on which
// the window refreshes the panel) or, while they are frozen, puts the
// panel's controls back. The controls of the window itself stay the
// window's; the panel reaches it through its delegate. UI thread only.
#ifndef DESKTOP_WINDOWS_INSTALLER_UI_OPTIONS_PANEL_H_
#define DESKTOP_WINDOWS_INSTALLER_UI_OPTIONS_PANEL_H_

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/avro_stats/stats_records.h"
#include "desktop/windows/installer/settings/settings.h"

namespace installer {

template <typename Owner>
class DialogProcedure;

class OptionsPanelDelegate {
 public:
  using Counter = std::optional<int32_t> PageTransitionDetails::*;

  // Counts one change of the user's in the page-transition record.
  virtual void CountChange(Counter counter) = 0;
  // Escape inside the panel: the user asks to quit.
  virtual void OnQuitRequested() = 0;
  // The panel's controls lie on the window's face: repaints what |control|
  // covers of it.
  virtual void RepaintControl(HWND control) = 0;

 protected:
  virtual ~OptionsPanelDelegate() = default;
};

class OptionsPanel {
 public:
  // |settings| and |delegate| must outlive the panel.
  OptionsPanel(Settings* settings, OptionsPanelDelegate* delegate);
  OptionsPanel(const OptionsPanel&) = delete;
  OptionsPanel& operator=(const OptionsPanel&) = delete;
  ~OptionsPanel();

  // Makes the panel, hidden, as a child of |window|; |error_font| (may be
  // null) is the path error's. False when the host lacks its dialog.
  bool Create(HWND window, HFONT error_font);
  HWND hwnd() const { return dialog_; }

  // Puts every control as the settings say.
  void Refresh();
  // Every text in the run's language.
  void UpdateLanguageTexts();

 private:
  friend class DialogProcedure<OptionsPanel>;
  void OnInitDialog(HWND dialog);
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  void CreateInstallForTooltip();
  void UpdateInstallForTooltip(UINT message);
  std::wstring BuildInstallForTooltipText() const;
  std::wstring GetPathErrorText() const;
  void FillPathBox();
  std::wstring GetPathBoxText(HWND box) const;
  void SetPathBoxText(HWND box, const std::wstring& path);
  void ApplyPathFromBox(HWND box);
  void OnPathBoxCommand(HWND box, int notification);
  void BrowseForFolder();
  void OnInstallForChanged();
  void OnLanguageSelected();
  void OnCheckBoxClicked(int id);
  void FillLanguageBox();
  void FillInstallForBox();

  Settings* const settings_;
  OptionsPanelDelegate* const delegate_;
  std::vector<std::wstring> languages_;
  HWND dialog_ = nullptr;
  HFONT error_font_ = nullptr;
  base::win::ScopedWindow tooltip_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_UI_OPTIONS_PANEL_H_
