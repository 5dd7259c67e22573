#include "desktop/windows/installer/service/browser_installation_provider.h"

#include <utility>

#include "desktop/windows/installer/common/default_handler.h"
#include "desktop/windows/installer/service/browser_installation.h"

namespace installer {

namespace {

class BrowserInstallationAdapter : public InstalledBrowser {
 public:
  explicit BrowserInstallationAdapter(std::unique_ptr<BrowserInstallation> installation)
      : installation_(std::move(installation)) {}

  bool IsHandlerOf(std::wstring_view protocol) override {
    return installation_->IsHandlerFor(std::wstring(protocol));
  }
  base::FilePath GetProfileFolder() override {
    base::FilePath folder;
    return installation_->GetProfileFolder(&folder) ? folder : base::FilePath();
  }
  bool RememberPreviousDefaultBrowser(bool all_users) override {
    return installation_->RememberPreviousDefaultBrowser(all_users);
  }
  bool MakeDefaultBrowser(bool all_users) override {
    return installation_->MakeDefaultBrowser(all_users);
  }
  bool RegisterBrowser(bool all_users) override {
    return installation_->RegisterBrowser(all_users);
  }
  void RecordRegistryValuesIn(InstallationStatus* status) override {
    installation_->RecordRegistryValuesIn(status);
  }
  void RunChangesIn(Transaction* transaction) override { installation_->RunChangesIn(transaction); }

 private:
  const std::unique_ptr<BrowserInstallation> installation_;
};

}  // namespace

std::unique_ptr<InstalledBrowser> BrowserInstallationProvider::Open(
    const base::FilePath& folder, const InstallationStatus* status) {
  std::unique_ptr<BrowserInstallation> installation =
      status ? std::make_unique<FolderBrowserInstallation>(
                   folder, std::make_unique<InstallationStatus>(*status))
             : std::make_unique<FolderBrowserInstallation>(folder);
  return std::make_unique<BrowserInstallationAdapter>(std::move(installation));
}

base::FilePath BrowserInstallationProvider::GetCurrentInstallationFolder() {
  return BrowserInstallation::GetCurrent()->GetFolder();
}

bool BrowserInstallationProvider::IsDefaultHandlerApiAvailable() {
  return installer::IsDefaultHandlerApiAvailable();
}

}  // namespace installer
