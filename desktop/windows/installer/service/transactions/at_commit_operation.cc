#include "desktop/windows/installer/service/transactions/at_commit_operation.h"

#include <memory>
#include <utility>

#include "desktop/windows/installer/service/transactions/transaction.h"

namespace installer {

AtCommitOperation::AtCommitOperation(std::function<void()> work) : work_(std::move(work)) {}

AtCommitOperation::~AtCommitOperation() {
  if (work_) work_();
}

bool AtCommitOperation::Do(Transaction* sub_operations, InstallerError* error) { return true; }

void AtCommitOperation::Rollback() { work_ = nullptr; }

void RunAtCommit(Transaction* transaction, std::function<void()> work) {
  // Registering the work cannot fail, so nothing is left to report.
  InstallerError unused;
  transaction->Run(std::make_unique<AtCommitOperation>(std::move(work)), &unused);
}

}  // namespace installer
