// A change that no rollback could undo (a scheduled task made or taken away,
// a firewall rule, a profile deleted), held back until the run is known to
// have ended well: it is made when the transaction is committed, and a
// rollback drops it. Like the deferred work of the other operations, it runs
// as the committed operation is destroyed.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_AT_COMMIT_OPERATION_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_AT_COMMIT_OPERATION_H_

#include <functional>
#include <string>

#include "desktop/windows/installer/service/transactions/operation.h"

namespace installer {

class AtCommitOperation : public Operation {
 public:
  // |work| may not reach anything that the commit outlives: it takes its
  // values with it.
  explicit AtCommitOperation(std::function<void()> work);
  ~AtCommitOperation() override;

  bool Do(Transaction* sub_operations, InstallerError* error) override;
  void Rollback() override;

 private:
  std::function<void()> work_;
};

// Runs |work| when |transaction| is committed, never when it is rolled back.
void RunAtCommit(Transaction* transaction, std::function<void()> work);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_AT_COMMIT_OPERATION_H_
