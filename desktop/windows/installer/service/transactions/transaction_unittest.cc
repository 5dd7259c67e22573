#include "desktop/windows/installer/service/transactions/transaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/windows/installer/service/transactions/at_commit_operation.h"

namespace installer {
namespace {

using Log = std::vector<std::string>;

// Records what the transaction asks of it; may run one sub-operation.
class RecordingOperation : public Operation {
 public:
  RecordingOperation(std::string name, Log* log, bool succeeds = true,
                     std::unique_ptr<Operation> sub_operation = nullptr)
      : name_(std::move(name)),
        log_(log),
        succeeds_(succeeds),
        sub_operation_(std::move(sub_operation)) {}
  ~RecordingOperation() override { log_->push_back("commit " + name_); }

  bool Do(Transaction* sub_operations, InstallerError* error) override {
    log_->push_back("do " + name_);
    if (sub_operation_ && !sub_operations->Run(std::move(sub_operation_), error)) return false;
    if (!succeeds_) error->Set(kResultFailed, name_ + " failed");
    return succeeds_;
  }
  void Rollback() override { log_->push_back("undo " + name_); }

 private:
  std::string name_;
  Log* log_;
  bool succeeds_;
  std::unique_ptr<Operation> sub_operation_;
};

std::unique_ptr<Operation> Op(std::string name, Log* log, bool succeeds = true,
                              std::unique_ptr<Operation> sub = nullptr) {
  return std::make_unique<RecordingOperation>(std::move(name), log, succeeds, std::move(sub));
}

// [a, b1, b]: every operation after the sub-operation it ran.
void RunTwo(Transaction* transaction, Log* log) {
  InstallerError error;
  ASSERT_TRUE(transaction->Run(Op("a", log), &error));
  ASSERT_TRUE(transaction->Run(Op("b", log, true, Op("b1", log)), &error));
  ASSERT_EQ(transaction->size(), 3u);
  log->clear();
}

TEST(TransactionTest, RollsBackLastFirstThenDestroysFirstToLast) {
  Log log;
  Transaction transaction;
  RunTwo(&transaction, &log);
  transaction.RollbackAll();
  EXPECT_EQ(log, (Log{"undo b", "undo b1", "undo a", "commit a", "commit b1", "commit b"}));
  EXPECT_TRUE(transaction.empty());
}

TEST(TransactionTest, CommitsFirstToLast) {
  Log log;
  Transaction transaction;
  RunTwo(&transaction, &log);
  transaction.Commit();
  EXPECT_EQ(log, (Log{"commit a", "commit b1", "commit b"}));
  EXPECT_TRUE(transaction.empty());
}

TEST(TransactionTest, FailedOperationIsUndoneWithItsSubOperationsAndLeavesTheRestAlone) {
  Log log;
  Transaction transaction;
  InstallerError error;
  ASSERT_TRUE(transaction.Run(Op("a", &log), &error));
  log.clear();
  EXPECT_FALSE(transaction.Run(Op("c", &log, false, Op("c1", &log)), &error));
  EXPECT_EQ(error.message, "c failed");
  EXPECT_EQ(log, (Log{"do c", "do c1", "undo c", "undo c1", "commit c1", "commit c"}));
  EXPECT_EQ(transaction.size(), 1u);
}

TEST(TransactionTest, ForgottenTransactionRollsBack) {
  Log log;
  {
    Transaction transaction;
    RunTwo(&transaction, &log);
  }
  EXPECT_EQ(log.front(), "undo b");
}

// Held-back work comes with a commit, in its turn, and never with a rollback
// or a forgotten transaction.
TEST(TransactionTest, WorkAtCommitRunsOnlyWhenCommitted) {
  Log log;
  for (bool commit : {true, false}) {
    Transaction transaction;
    InstallerError error;
    ASSERT_TRUE(transaction.Run(Op("a", &log), &error));
    RunAtCommit(&transaction, [&log] { log.push_back("held back"); });
    ASSERT_TRUE(transaction.Run(Op("b", &log), &error));
    log.clear();
    if (commit) {
      transaction.Commit();
      EXPECT_EQ(log, (Log{"commit a", "held back", "commit b"}));
    } else {
      transaction.RollbackAll();
      EXPECT_EQ(log, (Log{"undo b", "undo a", "commit a", "commit b"}));
    }
  }
  log.clear();
  {
    Transaction forgotten;
    RunAtCommit(&forgotten, [&log] { log.push_back("held back"); });
  }
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace installer
