// What the installer asks of an installed copy of the browser, and the
// default-browser work it has done for one. The model of an installation
// belongs to the installation engine; the settings, the folder details and
// the OS services reach it through this interface and the process-wide
// provider below, which the engine registers at start-up. Until a provider
// is registered there is no installed browser to ask: Open gives null and the
// callers go on without the answers. Any thread; an InstalledBrowser is used
// by one thread at a time.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLED_BROWSER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLED_BROWSER_H_

#include <memory>
#include <string_view>

#include "base/files/file_path.h"

namespace installer {

struct InstallationStatus;
class Transaction;

class InstalledBrowser {
 public:
  virtual ~InstalledBrowser() = default;

  // Whether the installation is the registered handler of |protocol|.
  virtual bool IsHandlerOf(std::wstring_view protocol) = 0;
  // The profile folder the installation currently uses; empty when none.
  virtual base::FilePath GetProfileFolder() = 0;

  // Keeps the present default browser's choices, so that an uninstallation
  // can give them back.
  virtual bool RememberPreviousDefaultBrowser(bool all_users) = 0;
  virtual bool MakeDefaultBrowser(bool all_users) = 0;
  // Registers the browser's handlers without making it the default.
  virtual bool RegisterBrowser(bool all_users) = 0;
  // The registry values that the three calls above write from now on are
  // added to the key lists of |status|, which must outlive them.
  virtual void RecordRegistryValuesIn(InstallationStatus* status) = 0;
  // The registry changes of the three calls above run from now on as
  // operations of |transaction|, which keeps or undoes them with the rest of
  // a run; without one each is kept at once. |transaction| must outlive them.
  virtual void RunChangesIn(Transaction* transaction) = 0;
};

class InstalledBrowserProvider {
 public:
  virtual ~InstalledBrowserProvider() = default;

  // The installation in |folder|, described by |status| when the caller has
  // one (null otherwise).
  virtual std::unique_ptr<InstalledBrowser> Open(const base::FilePath& folder,
                                                 const InstallationStatus* status) = 0;
  // The folder of the installation that the running installer belongs to.
  virtual base::FilePath GetCurrentInstallationFolder() = 0;
  // Whether Windows offers the calls that make a browser the default
  // handler of a protocol.
  virtual bool IsDefaultHandlerApiAvailable() = 0;
};

// The registered provider, or null. Thread-safe.
InstalledBrowserProvider* GetInstalledBrowserProvider();
// Replaces the provider (null removes it) and returns the previous one. Only
// while nobody uses the provider: at start-up, before the settings exist.
std::unique_ptr<InstalledBrowserProvider> SetInstalledBrowserProvider(
    std::unique_ptr<InstalledBrowserProvider> provider);

// The provider's answers, or what holds when there is no provider.
std::unique_ptr<InstalledBrowser> OpenInstalledBrowser(const base::FilePath& folder,
                                                       const InstallationStatus* status);
base::FilePath GetCurrentInstallationFolder();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLED_BROWSER_H_
