// Deletes a registry key with everything below it. Each key of the tree is
// saved first, with its security descriptor and its values, so that the
// rollback can rebuild the tree as it was. Keys the user may not delete are
// granted the rights for good: they are about to go. An empty key path is
// refused, since it would name the whole root. Used on the transaction's
// thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_DELETE_REG_KEY_OPERATION_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_DELETE_REG_KEY_OPERATION_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/windows/installer/service/transactions/operation.h"

namespace installer {

struct SavedRegistryValue {
  std::wstring name;
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

struct SavedRegistryKey {
  // Below the root.
  std::wstring path;
  // Self-relative: group, access list and label.
  std::vector<uint8_t> security_descriptor;
  std::vector<SavedRegistryValue> values;
};

class DeleteRegKeyOperation : public Operation {
 public:
  // |view| is 0 or KEY_WOW64_32KEY.
  DeleteRegKeyOperation(HKEY root, std::wstring key_path, REGSAM view);
  ~DeleteRegKeyOperation() override;

  bool Do(Transaction* sub_operations, InstallerError* error) override;
  void Rollback() override;

 private:
  // Saves the key at |key_path| and its subtree into |saved_keys_|, parents
  // before children, and deletes them, children first.
  bool DeleteAndSaveRecursive(const std::wstring& key_path, const std::wstring& object_name);
  void RestoreKey(const SavedRegistryKey& saved);

  const std::wstring key_path_;
  const HKEY root_;
  std::vector<SavedRegistryKey> saved_keys_;
  const REGSAM view_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_DELETE_REG_KEY_OPERATION_H_
