#include "desktop/windows/installer/service/installed_browser.h"

#include <mutex>
#include <utility>

namespace installer {

namespace {

struct ProcessProvider {
  std::mutex lock;
  std::unique_ptr<InstalledBrowserProvider> provider;
};

// Never destroyed: worker threads may still ask while statics go away.
ProcessProvider& GetProcessProvider() {
  static ProcessProvider& process = *new ProcessProvider;
  return process;
}

}  // namespace

InstalledBrowserProvider* GetInstalledBrowserProvider() {
  ProcessProvider& process = GetProcessProvider();
  std::lock_guard<std::mutex> hold(process.lock);
  return process.provider.get();
}

std::unique_ptr<InstalledBrowserProvider> SetInstalledBrowserProvider(
    std::unique_ptr<InstalledBrowserProvider> provider) {
  ProcessProvider& process = GetProcessProvider();
  std::lock_guard<std::mutex> hold(process.lock);
  return std::exchange(process.provider, std::move(provider));
}

std::unique_ptr<InstalledBrowser> OpenInstalledBrowser(const base::FilePath& folder,
                                                       const InstallationStatus* status) {
  InstalledBrowserProvider* provider = GetInstalledBrowserProvider();
  return provider ? provider->Open(folder, status) : nullptr;
}

base::FilePath GetCurrentInstallationFolder() {
  InstalledBrowserProvider* provider = GetInstalledBrowserProvider();
  return provider ? provider->GetCurrentInstallationFolder() : base::FilePath();
}

}  // namespace installer
