#include "desktop/windows/installer/result/installer_error.h"

namespace installer {

namespace {

// A plain pointer, so that the slot itself needs no clean-up when a thread
// ends: the record's owner destroys it explicitly.
thread_local InstallerError* g_thread_error = nullptr;

}  // namespace

void InstallerError::CreateForCurrentThread() { g_thread_error = new InstallerError(); }

void InstallerError::DestroyForCurrentThread() {
  delete g_thread_error;
  g_thread_error = nullptr;
}

InstallerError* InstallerError::GetForCurrentThread() { return g_thread_error; }

bool SetInstallerError(InstallerResult code, std::string_view message, std::wstring_view path) {
  if (InstallerError* error = InstallerError::GetForCurrentThread()) {
    error->code = code;
    error->message = message;
    error->path = path;
  }
  return false;
}

bool AppendInstallerError(std::string_view message, InstallerResult code, std::wstring_view path) {
  if (InstallerError* error = InstallerError::GetForCurrentThread()) {
    if (code != kResultSuccess) error->code = code;
    if (!path.empty()) error->path = path;
    error->message.append("\n").append(message);
  }
  return false;
}

void GetInstallerError(InstallerResult* code, std::string* message, std::wstring* path) {
  const InstallerError* error = InstallerError::GetForCurrentThread();
  *code = error ? error->code : kResultSuccess;
  *message = error ? error->message : std::string();
  *path = error ? error->path : std::wstring();
}

InstallerResult GetInstallerErrorCode() {
  const InstallerError* error = InstallerError::GetForCurrentThread();
  return error ? error->code : kResultSuccess;
}

}  // namespace installer
