/*
 * Fills failure values and keeps an optional one per thread behind a thread-local pointer. The
 * free functions look that pointer up and forward to the members, or fall back to doing nothing
 * and reading success when it is null. CreateForCurrentThread has to come before the first failure
 * that is to be kept, and DestroyForCurrentThread after the last read.
 */
#include "desktop/windows/installer/result/installer_error.h"

#include "base/win/windows_error_text.h"

namespace installer {

namespace {

// A plain pointer, so that the slot itself needs no clean-up when a thread
// ends: the record's owner destroys it explicitly.
thread_local InstallerError* g_thread_error = nullptr;

}  // namespace

bool InstallerError::Set(InstallerResult new_code, std::string_view new_message,
                         std::wstring_view new_path) {
  code = new_code;
  message = new_message;
  path = new_path;
  return false;
}

bool InstallerError::SetFromWindowsError(InstallerResult new_code, std::string_view new_message,
                                         DWORD windows_error, std::wstring_view new_path) {
  // Set comes first because it replaces the message; the Windows text is then appended to the new
  // one.
  Set(new_code, new_message, new_path);
  message.append(": ").append(base::win::GetWindowsErrorText(windows_error));
  return false;
}

bool InstallerError::Append(std::string_view line, InstallerResult new_code,
                            std::wstring_view new_path) {
  // Success and an empty path mean "keep what is there", so a line added without them leaves the
  // first failure's context alone, and Append cannot turn a failure back into success.
  if (new_code != kResultSuccess) code = new_code;
  if (!new_path.empty()) path = new_path;
  message.append("\n").append(line);
  return false;
}

// The pointer is overwritten without a look at its old value, so call this once per thread until
// the record is destroyed.
void InstallerError::CreateForCurrentThread() { g_thread_error = new InstallerError(); }

void InstallerError::DestroyForCurrentThread() {
  delete g_thread_error;
  // Clearing the pointer lets later calls on this thread take the path for a missing record
  // instead of touching freed memory.
  g_thread_error = nullptr;
}

InstallerError* InstallerError::GetForCurrentThread() { return g_thread_error; }

bool SetInstallerError(InstallerResult code, std::string_view message, std::wstring_view path) {
  if (InstallerError* error = InstallerError::GetForCurrentThread())
    return error->Set(code, message, path);
  return false;
}

bool SetInstallerErrorFromWindowsError(InstallerResult code, std::string_view message,
                                       DWORD windows_error, std::wstring_view path) {
  if (InstallerError* error = InstallerError::GetForCurrentThread())
    return error->SetFromWindowsError(code, message, windows_error, path);
  return false;
}

bool SetInstallerError(const InstallerError& error) {
  // Replaces the whole record, so lines appended to it earlier are gone.
  if (InstallerError* record = InstallerError::GetForCurrentThread()) *record = error;
  return false;
}

bool AppendInstallerError(std::string_view message, InstallerResult code, std::wstring_view path) {
  if (InstallerError* error = InstallerError::GetForCurrentThread())
    return error->Append(message, code, path);
  return false;
}

InstallerError GetInstallerError() {
  const InstallerError* error = InstallerError::GetForCurrentThread();
  return error ? *error : InstallerError();
}

void GetInstallerError(InstallerResult* code, std::string* message, std::wstring* path) {
  // Works on a copy, so moving the strings out leaves the thread's record intact for the next
  // reader. All three pointers must be valid.
  InstallerError error = GetInstallerError();
  *code = error.code;
  *message = std::move(error.message);
  *path = std::move(error.path);
}

InstallerResult GetInstallerErrorCode() { return GetInstallerError().code; }

}  // namespace installer
