#include "desktop/windows/installer/steps/setup_registry_step.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/features/feature_registry.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/registry.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/windows/installer/result/installer_features.h"
#include "desktop/windows/installer/service/owned_registry_keys.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/registry_entry.h"
#include "desktop/windows/installer/service/registry_entry_table.h"
#include "desktop/windows/installer/service/transactions/create_reg_key_operation.h"
#include "desktop/windows/installer/service/transactions/operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/step_names.h"

namespace installer {

namespace {

// Far more installations of one version than anyone keeps side by side;
// past it the uninstall keys are taken to be unreadable rather than many.
constexpr int kMaxUninstallKeyCandidates = 1000;

constexpr char kUninstallEntryFailed[] = "Failed writing uninstallation information";

std::string DescribeRow(const std::wstring& key, const std::wstring& value_name) {
  const std::string target = " to key " + base::WideToUTF8(key);
  return value_name.empty() ? "default value" + target
                            : "value " + base::WideToUTF8(value_name) + target;
}

}  // namespace

std::wstring BuildUninstallKeyName(int suffix) {
  std::wstring name = GetUninstallRegistryKey() + L"\\" +
                      base::UTF8ToWide(branding::GetProductName()) + L" " +
                      base::UTF8ToWide(branding::GetFullVersion());
  if (suffix > 0) name += std::to_wstring(suffix);
  return name;
}

SetupRegistryStep::SetupRegistryStep(InstallerStepContext* context,
                                     std::wstring* uninstall_key_name)
    : InstallerStep(context, step_names::kSetupRegistry), uninstall_key_name_(uninstall_key_name) {}

void SetupRegistryStep::Run(StepResult* result, int attempt) {
  *result = StepResult(StepResult::kStepSucceeded);
  if (new_status()->copy_only) return;
  LOG(INFO) << "Setting up the registry";
  const HKEY root = new_status()->all_users ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  InstallerError claim_error;
  if (!ChooseUninstallKey(root, &claim_error)) {
    claim_error.Append(kUninstallEntryFailed, kResultFailed);
    *result = StepResult(StepResult::kStepFailed, std::move(claim_error));
    return;
  }
  VLOG(1) << "Uninstall key: " << *uninstall_key_name_;

  std::vector<RegistryEntryTemplate> rows(GetRegistryEntryTable().begin(),
                                          GetRegistryEntryTable().end());
  if (base::IsFeatureEnabled(kFeatureHideFromProgramsAndFeatures))
    rows.push_back(kHideFromProgramsAndFeaturesEntry);

  context()->BeginRegistryRecording();
  for (const RegistryEntryTemplate& row : rows) {
    // Only the uninstall entry is vital: without it the installation could
    // not be removed. The other rows are registration the browser can
    // repair later.
    InstallerError error;
    if (!WriteRow(row, root, &error) && std::wstring_view(row.key) == kUninstallKeyTemplate) {
      context()->EndRegistryRecording();
      error.Append(kUninstallEntryFailed, kResultFailed);
      *result = StepResult(StepResult::kStepFailed, std::move(error));
      return;
    }
  }
  context()->EndRegistryRecording();
}

bool SetupRegistryStep::ChooseUninstallKey(HKEY root, InstallerError* error) {
  for (int suffix = 0; suffix < kMaxUninstallKeyCandidates; ++suffix) {
    *uninstall_key_name_ = BuildUninstallKeyName(suffix);
    base::win::RegKey key;
    // Any answer but "not found", a key we cannot read among them, means
    // another installation holds the name, unless the key is this
    // installation's own: a run that was stopped before it stored its status
    // leaves the entry it made behind, and the run that finishes its work
    // takes that entry over rather than adding a second one.
    const LONG opened = key.Open(root, uninstall_key_name_->c_str(), KEY_READ | KEY_WOW64_32KEY);
    if (opened == ERROR_SUCCESS &&
        IsUninstallEntryOf(root, *uninstall_key_name_, context()->GetInstallFolder())) {
      VLOG(1) << "Taking over this installation's uninstall key";
      return true;
    }
    if (opened != ERROR_FILE_NOT_FOUND) continue;
    // Free a moment ago: an installation into another folder running at the
    // same time may claim it first. Making the key is the claim, and only
    // the run whose call made it has it (the rollback removes it again).
    if (context()->GetTransaction()->Run(
            std::make_unique<CreateRegKeyOperation>(root, *uninstall_key_name_, KEY_WOW64_32KEY,
                                                    CreateRegKeyOperation::Claim::kMustBeNew),
            error)) {
      return true;
    }
    if (key.Open(root, uninstall_key_name_->c_str(), KEY_QUERY_VALUE | KEY_WOW64_32KEY) ==
        ERROR_FILE_NOT_FOUND) {
      LOG(ERROR) << error->message;
      return false;
    }
    VLOG(1) << "Another installation claimed " << *uninstall_key_name_ << " first";
  }
  LOG(ERROR) << "No free uninstall key after " << kMaxUninstallKeyCandidates << " candidates";
  return error->Set(kResultFailed, "No free uninstall key");
}

bool SetupRegistryStep::WriteRow(const RegistryEntryTemplate& row, HKEY root,
                                 InstallerError* error) {
  const RegistryEntry entry(row, context()->GetPlaceholderResolver());
  std::unique_ptr<Operation> operation;
  if (!entry.CreateOperation(root, &operation))
    return error->Set(kResultFailed, "Cannot expand the row " + base::WideToUTF8(row.key));
  std::wstring key;
  std::wstring value_name;
  entry.ExpandKeyAndValueName(&key, &value_name);
  if (!operation) {
    VLOG(2) << "Skipping inapplicable operation: " << DescribeRow(key, value_name);
    return true;
  }
  VLOG(1) << "Writing " << DescribeRow(key, value_name);
  return context()->GetTransaction()->Run(std::move(operation), error);
}

}  // namespace installer
