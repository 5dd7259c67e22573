/*
 * Implements the interface over the Win32 environment block, converting names and values between
 * UTF-8 and the UTF-16 that the wide calls take.
 */
#include "base/environment.h"

#include <windows.h>

#include "base/strings/utf_string_conversions.h"

namespace base {
namespace {

class ProcessEnvironment : public Environment {
 public:
  bool GetVar(std::string_view name, std::string* value) override {
    std::wstring wide_name = UTF8ToWide(name);
    ::SetLastError(ERROR_SUCCESS);
    // With no buffer the call returns the size needed, in characters and with the terminating
    // null: 4 for "abc".
    DWORD needed = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (needed == 0) {
      // Zero is also the answer for a variable set to "".
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
      if (value) value->clear();
      return true;
    }
    std::wstring buffer(needed, L'\0');
    DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), buffer.data(), needed);
    // On success the length leaves out the terminating null (3 for "abc", where 4 were needed), so
    // a result that is not smaller means the value has outgrown the buffer.
    if (length >= needed) return false;  // Changed meanwhile by another thread.
    buffer.resize(length);
    if (value) *value = WideToUTF8(buffer);
    return true;
  }

  bool SetVar(std::string_view name, std::string_view value) override {
    return ::SetEnvironmentVariableW(UTF8ToWide(name).c_str(), UTF8ToWide(value).c_str()) != 0;
  }

  bool UnSetVar(std::string_view name) override {
    // A null value deletes the variable, whereas "" in SetVar leaves it set and empty.
    return ::SetEnvironmentVariableW(UTF8ToWide(name).c_str(), nullptr) != 0;
  }
};

}  // namespace

std::unique_ptr<Environment> Environment::Create() {
  return std::make_unique<ProcessEnvironment>();
}

}  // namespace base
