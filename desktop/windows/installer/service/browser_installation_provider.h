// The installed-browser provider backed by BrowserInstallation: what the
// settings, the folder details and the OS services ask of an installation is
// answered by the model of that folder. Start-up registers it with
// SetInstalledBrowserProvider. Any thread; each InstalledBrowser it opens
// is used by one thread at a time.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_BROWSER_INSTALLATION_PROVIDER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_BROWSER_INSTALLATION_PROVIDER_H_

#include <memory>

#include "desktop/windows/installer/service/installed_browser.h"

namespace installer {

class BrowserInstallationProvider : public InstalledBrowserProvider {
 public:
  std::unique_ptr<InstalledBrowser> Open(const base::FilePath& folder,
                                         const InstallationStatus* status) override;
  base::FilePath GetCurrentInstallationFolder() override;
  bool IsDefaultHandlerApiAvailable() override;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_BROWSER_INSTALLATION_PROVIDER_H_
