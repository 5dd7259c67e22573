// Sets or deletes one registry value, creating the missing keys above it.
// The rollback writes the old value back through the key held open since
// Do(), byte for byte, or deletes a value that was new. When the user lacks
// the rights on the key, it is granted them until the operation is
// destroyed (at commit or after rollback). Used on the transaction's thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_CHANGE_REG_VALUE_OPERATION_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_CHANGE_REG_VALUE_OPERATION_H_

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/win/registry.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/transactions/operation.h"

namespace installer {

class ChangeRegValueOperation : public Operation {
 public:
  // The type that deletes the value instead of writing one.
  static constexpr int kDeleteValue = -1;

  // An empty |value_name| is the key's default value. |size| bytes of |data|
  // are copied. |view| is 0 or KEY_WOW64_32KEY.
  ChangeRegValueOperation(HKEY root, std::wstring key_path, std::wstring value_name,
                          const void* data, int type, DWORD size, REGSAM view);
  ~ChangeRegValueOperation() override;

  bool Do(Transaction* sub_operations, InstallerError* error) override;
  void Rollback() override;

 private:
  // The old type of a value that did not exist.
  static constexpr int kNoValue = -1;

  LONG OpenKey();
  // Opens the key with the access a change needs, granting it for the
  // operation's lifetime when it is missing.
  bool OpenForChange(LONG open_result, const std::wstring& object_name);
  bool ObtainAccess(const std::wstring& object_name);
  bool ReadOldValue(const std::wstring& object_name);
  bool ChangeValue(const std::wstring& object_name);

  const HKEY root_;
  const std::wstring key_path_;
  const std::wstring value_name_;
  base::win::RegKey key_;
  int old_type_ = kNoValue;
  const int new_type_;
  std::vector<uint8_t> old_data_;
  const std::vector<uint8_t> new_data_;
  bool changed_ = false;
  std::unique_ptr<SavedSecurity> saved_security_;
  const REGSAM view_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_CHANGE_REG_VALUE_OPERATION_H_
