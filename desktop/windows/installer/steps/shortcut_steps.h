// The steps that put the browser's shortcuts on the desktop, in the Start
// menu and in Quick Launch, and take them away: install_shortcuts,
// update_shortcuts (which keeps, renames, re-creates or removes what an
// earlier version made) and remove_shortcuts. Each owns the taskbar service
// it pins through. Every change to a shortcut in those folders runs through
// the run's transaction; the master shortcut in the package folder and the
// taskbar pins do not. Steps run on the engine's sequence, a COM thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_SHORTCUT_STEPS_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_SHORTCUT_STEPS_H_

#include <memory>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/win/shortcut.h"
#include "desktop/windows/installer/service/taskband_utils.h"
#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

enum class ShortcutLocation { kDesktop, kStartMenu, kQuickLaunch };

// The folder that holds the location's shortcuts; empty when the system
// does not say. Quick Launch is the user's own in either case.
base::FilePath GetShortcutFolder(ShortcutLocation location, bool all_users);

// "<product><suffix>.lnk", or the localized browser name on stream 4.
std::wstring GetShortcutFileName();

class ShortcutStep : public InstallerStep {
 protected:
  struct Request {
    std::vector<ShortcutLocation> locations;
    bool pin = false;
    base::FilePath target;
  };

  ShortcutStep(InstallerStepContext* context, std::string name,
               std::unique_ptr<TaskbandUtils> taskband);

  // The master shortcut in the package folder, copied to each location; the
  // new status records each copy that succeeded. False when the master (or
  // the partner shortcut) cannot be made.
  bool CreateShortcuts(const Request& request);
  void UnpinShortcuts(const std::vector<base::FilePath>& shortcuts);

  // A shortcut path from a stored status is acted on only when it is a
  // shortcut directly in one of the shortcut folders.
  static bool IsShortcutPathOfOurs(const base::FilePath& path);

  base::FilePath* StatusField(ShortcutLocation location) const;
  bool DeleteThroughTransaction(const base::FilePath& path);

 private:
  bool CreatePartnerShortcut(const base::win::ShortcutProperties& master);

  const std::unique_ptr<TaskbandUtils> taskband_;
};

class InstallShortcutsStep : public ShortcutStep {
 public:
  InstallShortcutsStep(InstallerStepContext* context, std::unique_ptr<TaskbandUtils> taskband);
  void Run(StepResult* result, int attempt) override;
};

class UpdateShortcutsStep : public ShortcutStep {
 public:
  UpdateShortcutsStep(InstallerStepContext* context, std::unique_ptr<TaskbandUtils> taskband);
  void Run(StepResult* result, int attempt) override;

 private:
  bool NeedsRenaming() const;
  void HandleLocation(ShortcutLocation location, bool rename,
                      std::vector<ShortcutLocation>* recreate);
  bool DecidePin(bool rename);
};

class RemoveShortcutsStep : public ShortcutStep {
 public:
  RemoveShortcutsStep(InstallerStepContext* context, std::unique_ptr<TaskbandUtils> taskband);
  void Run(StepResult* result, int attempt) override;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_SHORTCUT_STEPS_H_
