#include "desktop/windows/installer/steps/clean_registry_step.h"

#include <memory>
#include <string>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/service/owned_registry_keys.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/registry_key_path.h"
#include "desktop/windows/installer/service/status_registry_value.h"
#include "desktop/windows/installer/service/transactions/change_reg_value_operation.h"
#include "desktop/windows/installer/service/transactions/delete_reg_key_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/step_names.h"

namespace installer {

namespace {

// The uninstall entries live in the 32-bit view; everything else in the
// default one.
REGSAM GetViewOfKey(std::wstring_view key_path) {
  return IsRegistryKeyAtOrBelow(key_path, GetUninstallRegistryKey()) ? KEY_WOW64_32KEY : 0;
}

}  // namespace

CleanRegistryStep::CleanRegistryStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kCleanRegistry) {}

void CleanRegistryStep::Run(StepResult* result, int attempt) {
  *result = StepResult(StepResult::kStepSucceeded);
  LOG(INFO) << "Cleaning up registry";
  const InstallationStatus* status = existing_status();
  if (!status) return;
  const InstallationRegistryRows own(context()->GetPlaceholderResolver());
  CleanKeys(status->hkcu_keys, HKEY_CURRENT_USER, own);
  CleanKeys(status->hklm_keys, HKEY_LOCAL_MACHINE, own);
}

void CleanRegistryStep::CleanKeys(const std::vector<RegistryKeyRecord>& keys, HKEY root,
                                  const InstallationRegistryRows& own) {
  for (const RegistryKeyRecord& record : keys) CleanKey(record, root, own);
}

void CleanRegistryStep::CleanKey(const RegistryKeyRecord& record, HKEY root,
                                 const InstallationRegistryRows& own) {
  VLOG(1) << "Cleanup for key " << record.path << " with depth " << record.clean;
  const std::wstring key_path = base::UTF8ToWide(record.path);
  if (!IsValidRegistryKeyPath(key_path)) {
    LOG(WARNING) << "Skipping the registry record of the unusable key path '" << record.path << "'";
    return;
  }
  const REGSAM view = GetViewOfKey(key_path);
  if (!own.WritesKey(root, key_path)) {
    LOG(WARNING) << "Skipping the registry record of " << record.path
                 << ": the installation writes no such key";
    return;
  }
  Transaction* transaction = context()->GetTransaction();

  if (record.clean > 0) {
    const std::wstring target(GetAncestorRegistryKeyPath(key_path, record.clean - 1));
    if (!IsOwnedRegistryKey(root, target, context()->GetPlaceholderResolver())) {
      LOG(WARNING) << "Not deleting the shared registry key '" << target << "' that the record of "
                   << record.path << " with depth " << record.clean << " reaches";
      return;
    }
    InstallerError error;
    if (!transaction->Run(std::make_unique<DeleteRegKeyOperation>(root, target, view), &error))
      LOG(WARNING) << "Registry key left: " << error.message;
    return;
  }

  // What another program or the user wrote over a value since is theirs,
  // and a value that no row of ours writes was never the installation's.
  RegistryKeyRecord owned_values{record.clean, record.path, {}};
  for (const RegistryValueRecord& value : record.values) {
    if (own.HoldsOwnValue(root, key_path, view, base::UTF8ToWide(value.name)))
      owned_values.values.push_back(value);
    else
      LOG(WARNING) << "Keeping value '" << value.name << "' of " << record.path
                   << ": it does not hold what the installation writes";
  }

  // The handlers of other programs' types stand for the user's choice of a
  // default browser: the upgraded installation keeps them as they are.
  if (record.clean < 0 && settings().operation == InstallOperation::kUpgrade) {
    if (owned_values.values.empty()) return;
    MergeStatusRegistryKey(
        root == HKEY_LOCAL_MACHINE ? &new_status()->hklm_keys : &new_status()->hkcu_keys,
        owned_values);
    return;
  }

  for (const RegistryValueRecord& value : owned_values.values) {
    InstallerError error;
    if (!transaction->Run(std::make_unique<ChangeRegValueOperation>(
                              root, key_path, base::UTF8ToWide(value.name), nullptr,
                              ChangeRegValueOperation::kDeleteValue, 0, view),
                          &error)) {
      LOG(WARNING) << "Registry value left: " << error.message;
    }
  }
}

}  // namespace installer
