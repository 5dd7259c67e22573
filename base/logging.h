// Leveled log messages that name their source file and line:
//
//   LOG(INFO) << "Installer download folder: " << folder;
//   VLOG(1) << "Using default message loop";
//   CHECK(ptr) << "what went wrong";   // ends the process when false
//   PLOG(ERROR) << "Cannot open " << path;   // "...: Access is denied. (0x5)"
//
// PLOG takes the thread's last Windows error when the message begins, before
// its stream expression runs (which may call Windows and change it), and ends
// the line with ": " and the error's text. PLOG_WITH_ERROR does the same for
// an error saved earlier (a Windows error code or an HRESULT), PCHECK for a
// failed check, VPLOG and VPLOG_WITH_ERROR for verbose messages. No message
// changes the thread's last error, so a caller may log and then hand the
// error on.
//
// Until InitLogging() names a file, messages go to the debugger only. VLOG(n)
// is on when n is at most the level of --v, or of the --vmodule pattern that
// matches the source file's base name.
#ifndef BASE_LOGGING_H_
#define BASE_LOGGING_H_

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/files/file_path.h"

namespace logging {

using LogSeverity = int;
inline constexpr LogSeverity LOGGING_VERBOSE = -1;
inline constexpr LogSeverity LOGGING_INFO = 0;
inline constexpr LogSeverity LOGGING_WARNING = 1;
inline constexpr LogSeverity LOGGING_ERROR = 2;
inline constexpr LogSeverity LOGGING_FATAL = 3;
// <windows.h> defines ERROR as 0, which turns LOG(ERROR) into LOG(0).
inline constexpr LogSeverity LOGGING_0 = LOGGING_ERROR;

struct LoggingSettings {
  base::FilePath log_file;
  // Delete an older file of the same name first.
  bool delete_old = true;
};

// Opens the log file and reads --v and --vmodule from the process command
// line. Returns false when the file cannot be opened; logging then stays on
// the debugger only.
bool BaseInitLoggingImpl(const LoggingSettings& settings);
// Closes the file; later messages go to the debugger only.
void CloseLogFile();

// A Windows error code (a DWORD), named so that this header need not include
// <windows.h>.
using SystemErrorCode = unsigned long;
SystemErrorCode GetLastSystemErrorCode();

int GetVlogLevel(std::string_view file);
bool ShouldCreateLogMessage(LogSeverity severity);

class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  // A message whose line ends with the text of |error|.
  LogMessage(const char* file, int line, LogSeverity severity, SystemErrorCode error);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();

  std::ostream& stream() { return stream_; }

 private:
  const char* file_;
  int line_;
  LogSeverity severity_;
  std::optional<SystemErrorCode> appended_error_;
  // Saved before anything else runs and put back when the line is written.
  SystemErrorCode last_error_;
  std::ostringstream stream_;
};

// Swallows the stream expression of a message that is switched off.
struct LogMessageVoidify {
  void operator&(std::ostream&) {}
};

}  // namespace logging

// Wide text and paths in a message are written as UTF-8.
std::ostream& operator<<(std::ostream& out, std::wstring_view text);
std::ostream& operator<<(std::ostream& out, const std::wstring& text);
std::ostream& operator<<(std::ostream& out, const wchar_t* text);
std::ostream& operator<<(std::ostream& out, const base::FilePath& path);

#define TARNA_LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::logging::LogMessageVoidify() & (stream)

#define LOG_STREAM_FOR(severity) \
  ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOGGING_##severity).stream()
#define LOG(severity)                         \
  TARNA_LAZY_STREAM(LOG_STREAM_FOR(severity), \
                    ::logging::ShouldCreateLogMessage(::logging::LOGGING_##severity))
#define LOG_IF(severity, condition)                                                             \
  TARNA_LAZY_STREAM(LOG_STREAM_FOR(severity), (condition) && ::logging::ShouldCreateLogMessage( \
                                                                 ::logging::LOGGING_##severity))
#define PLOG_STREAM_FOR(severity, error) \
  ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOGGING_##severity, (error)).stream()
#define PLOG(severity) PLOG_WITH_ERROR(severity, ::logging::GetLastSystemErrorCode())
#define PLOG_WITH_ERROR(severity, error)              \
  TARNA_LAZY_STREAM(PLOG_STREAM_FOR(severity, error), \
                    ::logging::ShouldCreateLogMessage(::logging::LOGGING_##severity))
#define VLOG_IS_ON(level) ((level) <= ::logging::GetVlogLevel(__FILE__))
#define VLOG(level) \
  TARNA_LAZY_STREAM(::logging::LogMessage(__FILE__, __LINE__, -(level)).stream(), VLOG_IS_ON(level))
#define VPLOG_WITH_ERROR(level, error)                                                     \
  TARNA_LAZY_STREAM(::logging::LogMessage(__FILE__, __LINE__, -(level), (error)).stream(), \
                    VLOG_IS_ON(level))
#define VPLOG(level) VPLOG_WITH_ERROR(level, ::logging::GetLastSystemErrorCode())
#define CHECK(condition) \
  TARNA_LAZY_STREAM(LOG_STREAM_FOR(FATAL) << "Check failed: " #condition ". ", !(condition))
#define PCHECK(condition)                                                       \
  TARNA_LAZY_STREAM(PLOG_STREAM_FOR(FATAL, ::logging::GetLastSystemErrorCode()) \
                        << "Check failed: " #condition ". ",                    \
                    !(condition))
#define DCHECK(condition) CHECK(condition)
#define NOTREACHED() CHECK(false)

#endif  // BASE_LOGGING_H_
