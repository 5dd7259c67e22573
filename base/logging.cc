/*
 * Turns each log message into one line of text for the debugger and, while one is open, the log
 * file. A LogMessage lives for one statement: its constructor saves the thread's last error, the
 * caller streams text into it, and its destructor formats the line, passes it to WriteLine and,
 * unless the message is fatal, restores the error. GetVlogLevel picks the verbose level of a
 * source file from the switches that BaseInitLoggingImpl read. One mutex guards the file handle.
 */
#include "base/logging.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <type_traits>
#include <vector>

#include "base/command_line.h"
#include "base/files/own_entry.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/windows_error_text.h"

namespace logging {

// Ties the header's own spelling of the type to the real DWORD, so that a mismatch fails the
// build.
static_assert(std::is_same_v<SystemErrorCode, DWORD>);

namespace {

struct VmodulePattern {
  std::string pattern;
  int level;
};

// One lock serialises every write, so lines from several threads never mix.
std::mutex& LogLock() {
  // Never deleted, so that messages logged while static objects are destroyed at exit still find
  // the mutex.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

HANDLE g_log_file = INVALID_HANDLE_VALUE;
int g_vlog_level = 0;
std::vector<VmodulePattern>* g_vmodule = nullptr;

constexpr const char* kSeverityNames[] = {"INFO", "WARNING", "ERROR", "FATAL"};

// Glob match with '*' and '?', as --vmodule patterns use.
bool MatchPattern(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return text.empty();
  // A '*' tries every suffix of the text, the empty one included, against the rest of the pattern:
  // for "logging" and "log*g", the suffix "g" matches.
  if (pattern[0] == '*') {
    for (size_t i = 0; i <= text.size(); ++i) {
      if (MatchPattern(text.substr(i), pattern.substr(1))) return true;
    }
    return false;
  }
  if (text.empty()) return false;
  if (pattern[0] != '?' && pattern[0] != text[0]) return false;
  return MatchPattern(text.substr(1), pattern.substr(1));
}

// "base/logging.cc" gives "logging"; a pattern with a slash matches the path.
std::string_view ModuleName(std::string_view file, bool with_path) {
  size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  if (!with_path) {
    size_t slash = file.find_last_of("\\/");
    if (slash != std::string_view::npos) file = file.substr(slash + 1);
  }
  return file;
}

void ReadVerbositySwitches() {
  const base::CommandLine* command_line = base::CommandLine::ForCurrentProcess();
  if (!command_line) return;
  int level = 0;
  if (base::StringToInt(command_line->GetSwitchValueASCII("v"), &level)) g_vlog_level = level;
  // A fresh list replaces the earlier patterns, even when the switch value is empty. Entries
  // without a number after their last '=' are dropped.
  auto* patterns = new std::vector<VmodulePattern>;
  for (const auto& entry :
       base::SplitString(command_line->GetSwitchValueASCII("vmodule"), ",",
                         base::WhitespaceHandling::kTrim, base::SplitResult::kNonEmpty)) {
    size_t equals = entry.rfind('=');
    int pattern_level = 0;
    if (equals != std::string::npos &&
        base::StringToInt(std::string_view(entry).substr(equals + 1), &pattern_level))
      patterns->push_back({entry.substr(0, equals), pattern_level});
  }
  delete g_vmodule;
  g_vmodule = patterns;
}

void WriteLine(const std::string& line) {
  OutputDebugStringA(line.c_str());
  std::lock_guard<std::mutex> guard(LogLock());
  if (g_log_file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(g_log_file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

bool BaseInitLoggingImpl(const LoggingSettings& settings) {
  ReadVerbositySwitches();
  std::lock_guard<std::mutex> guard(LogLock());
  // An earlier log file is closed before the delete: its handle was opened without delete sharing,
  // which would make Windows refuse to remove the file.
  if (g_log_file != INVALID_HANDLE_VALUE) CloseHandle(g_log_file);
  if (settings.delete_old) base::RemoveOwnEntry(settings.log_file.value());
  // Other processes may read the file but not write it while it is ours.
  g_log_file = CreateFileW(settings.log_file.value().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return g_log_file != INVALID_HANDLE_VALUE;
}

void CloseLogFile() {
  std::lock_guard<std::mutex> guard(LogLock());
  if (g_log_file != INVALID_HANDLE_VALUE) CloseHandle(g_log_file);
  g_log_file = INVALID_HANDLE_VALUE;
}

int GetVlogLevel(std::string_view file) {
  if (g_vmodule) {
    // The first matching pattern wins, so order in --vmodule matters: "log*=2,*=0" gives 2 for
    // logging.cc, while "*=0,log*=2" gives 0.
    for (const auto& entry : *g_vmodule) {
      bool with_path = entry.pattern.find_first_of("\\/") != std::string::npos;
      std::string module(ModuleName(file, with_path));
      if (with_path) std::replace(module.begin(), module.end(), '\\', '/');
      if (MatchPattern(module, entry.pattern)) return entry.level;
    }
  }
  return g_vlog_level;
}

SystemErrorCode GetLastSystemErrorCode() { return ::GetLastError(); }

// Verbose severities are negative and fail this test; VLOG relies on VLOG_IS_ON instead.
bool ShouldCreateLogMessage(LogSeverity severity) { return severity >= LOGGING_INFO; }

// last_error_ is declared before stream_, so the error is read before the stream's constructor
// runs and may change it.
LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : file_(file), line_(line), severity_(severity), last_error_(::GetLastError()) {}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity, SystemErrorCode error)
    : file_(file),
      line_(line),
      severity_(severity),
      appended_error_(error),
      last_error_(::GetLastError()) {}

LogMessage::~LogMessage() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // VLOG(n) passes -n, so severity -2 prints as VERBOSE2, while VLOG(0) passes 0 and prints as
  // INFO. Values above LOGGING_FATAL are clamped to stay inside the name table.
  std::string severity_name =
      severity_ < 0 ? base::StringPrintf("VERBOSE%d", -severity_)
                    : kSeverityNames[severity_ > LOGGING_FATAL ? LOGGING_FATAL : severity_];
  std::string_view file = file_;
  size_t slash = file.find_last_of("\\/");
  if (slash != std::string_view::npos) file = file.substr(slash + 1);
  std::string line = base::StringPrintf(
      "[%lu:%lu:%02d%02d/%02d%02d%02d.%03d:%s:%.*s(%d)] ", GetCurrentProcessId(),
      GetCurrentThreadId(), now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
      now.wMilliseconds, severity_name.c_str(), static_cast<int>(file.size()), file.data(), line_);
  line += stream_.str();
  if (appended_error_) line += ": " + base::win::GetWindowsErrorText(*appended_error_);
  line += "\n";
  WriteLine(line);
  if (severity_ == LOGGING_FATAL) {
    // A broken invariant: stop here, where a crash dump shows the cause.
    __builtin_trap();
  }
  ::SetLastError(last_error_);
}

}  // namespace logging

std::ostream& operator<<(std::ostream& out, std::wstring_view text) {
  return out << base::WideToUTF8(text);
}
std::ostream& operator<<(std::ostream& out, const std::wstring& text) {
  return out << std::wstring_view(text);
}
// Null prints as nothing, because building a wstring_view from a null pointer is undefined.
std::ostream& operator<<(std::ostream& out, const wchar_t* text) {
  return out << std::wstring_view(text ? text : L"");
}
std::ostream& operator<<(std::ostream& out, const base::FilePath& path) {
  return out << path.value();
}
