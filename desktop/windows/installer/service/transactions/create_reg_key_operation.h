// Creates a registry key with its missing parents. The rollback deletes the
// first key it created, with everything that has come below it since. When
// the user may not create keys under the nearest existing ancestor, it is
// granted that right until the operation is destroyed. Mostly run as a
// sub-operation of ChangeRegValueOperation. Used on the transaction's thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_CREATE_REG_KEY_OPERATION_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_CREATE_REG_KEY_OPERATION_H_

#include <windows.h>

#include <memory>
#include <string>

#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/transactions/operation.h"

namespace installer {

class CreateRegKeyOperation : public Operation {
 public:
  // Whether a key that is already there will do, or the operation is to
  // claim a name nobody holds (kMustBeNew fails when the key exists, even
  // when another process makes it a moment before this one would).
  enum class Claim { kMayExist, kMustBeNew };

  // |view| is 0 or KEY_WOW64_32KEY.
  CreateRegKeyOperation(HKEY root, std::wstring key_path, REGSAM view,
                        Claim claim = Claim::kMayExist);
  ~CreateRegKeyOperation() override;

  bool Do(Transaction* sub_operations, InstallerError* error) override;
  void Rollback() override;

 private:
  // Creates the key and its missing parents; false when it cannot.
  bool Create();

  const std::wstring key_path_;
  const HKEY root_;
  // The first key Do() created; empty until then.
  std::wstring created_key_;
  std::unique_ptr<SavedSecurity> saved_security_;
  const REGSAM view_;
  const Claim claim_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_CREATE_REG_KEY_OPERATION_H_
