// A step context for tests: folders, flags and statuses are plain members
// that a test sets; the transaction is real.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_FAKE_STEP_CONTEXT_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_FAKE_STEP_CONTEXT_H_

#include <optional>
#include <string>
#include <vector>

#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/engine/installer_step_context.h"
#include "desktop/windows/installer/service/transactions/transaction.h"

namespace installer {

class FakeStepContext : public InstallerStepContext {
 public:
  FakeStepContext() : new_status(kStatusSourceGenerated) {}
  ~FakeStepContext() override = default;

  const RunSettings& GetSettings() const override { return settings; }
  Transaction* GetTransaction() override { return &transaction; }
  const InstallationStatus* GetExistingStatus() const override {
    return existing_status ? &*existing_status : nullptr;
  }
  base::FilePath GetVersionFolder() const override { return version_folder; }
  base::FilePath GetPackageFolder() const override { return package_folder; }
  base::FilePath GetInstallSubfolderPath() const override { return version_folder; }
  base::FilePath GetInstallFolder() const override { return install_folder; }
  base::FilePath GetSettingsInstallFolder() const override { return install_folder; }
  InstallationStatus* GetNewStatus() override { return &new_status; }
  const InstallationFolderDetails* GetFolderDetails() const override { return folder_details; }
  DWORD GetOtherInstallerPid() const override { return other_installer_pid; }
  PlaceholderResolver* GetPlaceholderResolver() override { return nullptr; }
  bool HasTemporaryFolderPermission() const override { return temporary_folder_permission; }
  void BeginRegistryRecording() override {}
  void EndRegistryRecording() override {}
  void ReportImportantEvent(std::string_view name) override { events.emplace_back(name); }
  bool IsExistingInstallation() const override { return existing_status.has_value(); }
  bool IsMinimalPackage() const override { return minimal_package; }
  bool IsRunningFromVersionFolder() const override { return running_from_version_folder; }
  bool IsDirectUnpacking() const override { return direct_unpacking; }
  const TrackingBlob& GetTrackingData() const override { return tracking; }

  RunSettings settings;
  Transaction transaction;
  base::FilePath install_folder;
  base::FilePath version_folder;
  base::FilePath package_folder;
  InstallationStatus new_status;
  std::optional<InstallationStatus> existing_status;
  TrackingBlob tracking;
  bool running_from_version_folder = false;
  bool direct_unpacking = false;
  bool minimal_package = false;
  const InstallationFolderDetails* folder_details = nullptr;
  DWORD other_installer_pid = 0;
  bool temporary_folder_permission = false;
  std::vector<std::string> events;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_FAKE_STEP_CONTEXT_H_
