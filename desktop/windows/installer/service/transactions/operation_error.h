// Why an operation failed: the file, folder or registry key the failure is
// about, and the explanation for the log. The result code is the caller's to
// choose, since one failure means different things to different steps (a
// copy that fails is fatal to one step and skipped by another). A
// transaction hands one record down to an operation and all of its
// sub-operations, so the innermost failure's path survives up to whoever
// reports it, and every level adds its own explanation to the text.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_OPERATION_ERROR_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_OPERATION_ERROR_H_

#include <string>
#include <string_view>

namespace installer {

struct OperationError {
  // Replaces the explanation and names what the failure is about. Returns
  // false, so that a failing operation can return the call.
  bool Set(std::wstring_view about, std::string_view explanation) {
    path = about;
    text = explanation;
    return false;
  }

  // Adds to the explanation, keeping the path of an earlier failure.
  // Returns false, as Set() does.
  bool Append(std::string_view explanation) {
    text += explanation;
    return false;
  }

  std::wstring path;
  std::string text;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_TRANSACTIONS_OPERATION_ERROR_H_
