#include "base/logging.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/win/windows_error_text.h"

namespace logging {
namespace {

// Logs through |log_lines| into a file of its own and gives the lines back.
template <typename LogLines>
std::string WriteToLogFile(LogLines log_lines) {
  base::ScopedTempDir temp_dir;
  if (!temp_dir.CreateUniqueTempDir()) return "no temporary folder";
  const base::FilePath log_file = temp_dir.GetPath().Append(L"log.txt");
  if (!BaseInitLoggingImpl({log_file})) return "no log file";
  log_lines();
  CloseLogFile();
  std::string log;
  if (!base::ReadFileToString(log_file, &log)) return "log file unreadable";
  return log;
}

// Stands for a call inside a message that changes the last error.
std::string ClearsLastError(const char* text) {
  ::SetLastError(ERROR_SUCCESS);
  return text;
}

TEST(LoggingTest, PlogEndsWithTheErrorSetBeforeTheMessage) {
  DWORD error_after_message = ERROR_SUCCESS;
  const std::string log = WriteToLogFile([&] {
    ::SetLastError(ERROR_ACCESS_DENIED);
    PLOG(ERROR) << "Cannot open " << ClearsLastError("C:\\a");
    error_after_message = ::GetLastError();
    PLOG_WITH_ERROR(WARNING, ERROR_FILE_NOT_FOUND) << "Cannot find " << ClearsLastError("b");
    LOG(INFO) << "Plain " << ClearsLastError("line");
    // Verbose messages take the error as the others do, when they are on.
    ::SetLastError(ERROR_SHARING_VIOLATION);
    VPLOG(0) << "Verbose " << ClearsLastError("c");
    VPLOG_WITH_ERROR(1, ERROR_ACCESS_DENIED) << "Switched off";
  });

  const std::string lines[] = {
      ":ERROR:logging_unittest.cc(",
      "Cannot open C:\\a: " + base::win::GetWindowsErrorText(ERROR_ACCESS_DENIED) + "\n",
      ":WARNING:logging_unittest.cc(",
      "Cannot find b: " + base::win::GetWindowsErrorText(ERROR_FILE_NOT_FOUND) + "\n",
      ":INFO:logging_unittest.cc(",
      "Plain line\n",
      "Verbose c: " + base::win::GetWindowsErrorText(ERROR_SHARING_VIOLATION) + "\n",
  };
  size_t at = 0;
  for (const std::string& piece : lines) {
    at = log.find(piece, at);
    ASSERT_NE(std::string::npos, at) << piece << " not in\n" << log;
  }
  EXPECT_EQ(std::string::npos, log.find("Switched off")) << log;
  // Writing the line puts back the error the message began with, whatever
  // the stream expression did to it.
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), error_after_message);
}

}  // namespace
}  // namespace logging
