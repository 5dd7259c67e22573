// One reversible change to the machine: a file copied, moved, deleted or
// unpacked, a folder created, and (alike) a registry value or key changed.
// Operations run through a Transaction, which owns them from then on. Used on
// one thread at a time.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_OPERATION_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_OPERATION_H_

#include "desktop/windows/installer/result/installer_error.h"

namespace installer {

class Transaction;

class Operation {
 public:
  // The deferred work that a successful run calls for (really removing what
  // a deletion only moved aside). It runs at commit and also after a
  // rollback, so an operation remembers whether that work is still due.
  virtual ~Operation() = default;

  // Makes the change. Changes it needs first (a folder to exist, a file in
  // the way to be moved aside) run as operations of |sub_operations|, with
  // |error| passed on. |error| is never null; on failure the operation sets
  // it to the path it failed on and its explanation, with kResultFailed
  // unless it knows a better code, or appends a line to what a failed
  // sub-operation set. The caller that reports the failure chooses the code.
  // True when the change was made or was not needed.
  virtual bool Do(Transaction* sub_operations, InstallerError* error) = 0;

  // Undoes what Do() did. Also called after Do() failed, so it acts only as
  // far as the operation's own record says something was done. A failing
  // step is not reported: rolling back goes on.
  virtual void Rollback() = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_OPERATION_H_
