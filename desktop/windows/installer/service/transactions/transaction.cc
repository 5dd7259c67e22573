#include "desktop/windows/installer/service/transactions/transaction.h"

#include <utility>

namespace installer {

Transaction::Transaction() = default;

Transaction::~Transaction() { RollbackAll(); }

bool Transaction::Run(std::unique_ptr<Operation> operation, InstallerError* error) {
  Transaction sub_operations;
  if (operation->Do(&sub_operations, error)) {
    for (auto& sub_operation : sub_operations.operations_)
      operations_.push_back(std::move(sub_operation));
    sub_operations.operations_.clear();
    operations_.push_back(std::move(operation));
    return true;
  }
  operation->Rollback();
  sub_operations.RollbackOperations();
  sub_operations.DestroyOperations();
  operation.reset();
  return false;
}

void Transaction::RollbackAll() {
  RollbackOperations();
  DestroyOperations();
}

void Transaction::Commit() { DestroyOperations(); }

void Transaction::RollbackOperations() {
  for (auto it = operations_.rbegin(); it != operations_.rend(); ++it) (*it)->Rollback();
}

void Transaction::DestroyOperations() {
  // First to last: a copy's destination is freed of its moved-aside
  // predecessor before anything later runs its own deferred work.
  for (auto& operation : operations_) operation.reset();
  operations_.clear();
}

}  // namespace installer
