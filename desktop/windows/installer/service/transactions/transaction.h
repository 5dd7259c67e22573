// The ordered list of the operations of a run that have succeeded so far.
// Every operation stands after the sub-operations it ran, so the list read
// backwards is always a valid order for undoing. A failed or cancelled run
// rolls everything back, last first; a successful one commits, first to
// last. One thread at a time.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_TRANSACTION_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_TRANSACTION_H_

#include <memory>
#include <vector>

#include "desktop/windows/installer/service/transactions/operation.h"

namespace installer {

class Transaction {
 public:
  Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Changes are kept only by an explicit Commit(): whatever is still listed
  // here is rolled back.
  ~Transaction();

  // Runs |operation| and returns the result of its Do(). On success it and
  // its sub-operations belong to this transaction; on failure they have been
  // rolled back and destroyed, this transaction is unchanged, and |error|
  // (never null) says why.
  bool Run(std::unique_ptr<Operation> operation, InstallerError* error);

  // Undoes every operation, last first, then destroys them all.
  void RollbackAll();
  // Destroys every operation, first to last, so that each does its deferred
  // work. Never fails.
  void Commit();

  bool empty() const { return operations_.empty(); }
  size_t size() const { return operations_.size(); }

 private:
  void RollbackOperations();
  void DestroyOperations();

  std::vector<std::unique_ptr<Operation>> operations_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_TRANSACTION_H_
