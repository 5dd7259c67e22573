/*
 * Runs real child programs, mostly scripts given to the system's cmd.exe, and checks what comes
 * back through Process: exit codes, files written, captured output and time-outs. Tests that set
 * |wait| can look at the results at once, because LaunchProcess then returns only after the child
 * has ended.
 */
#include "base/process/launch.h"

#include <gtest/gtest.h>

#include <chrono>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"

namespace base {
namespace {

// Names cmd.exe by its full path, as LaunchProcess refuses anything else. EXPECT is used because a
// gtest ASSERT cannot appear in a function that returns a value.
CommandLine Cmd(const std::wstring& script) {
  FilePath system;
  EXPECT_TRUE(PathService::Get(DIR_SYSTEM, &system));
  CommandLine command_line(system.Append(L"cmd.exe"));
  command_line.AppendArg(L"/c");
  command_line.AppendArg(script);
  return command_line;
}

TEST(LaunchTest, ReportsExitCodeAndHonoursTheCurrentFolder) {
  ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  LaunchOptions options;
  options.wait = true;
  options.start_hidden = true;
  options.current_directory = temp.GetPath();
  Process process = LaunchProcess(Cmd(L"echo here> marker.txt & exit 7"), options);
  ASSERT_TRUE(process.IsValid());
  int exit_code = 0;
  // The child has already ended, so a zero time-out is enough to fetch its code.
  ASSERT_TRUE(process.WaitForExitWithTimeout(TimeDelta(0), &exit_code));
  EXPECT_EQ(exit_code, 7);
  EXPECT_TRUE(PathExists(temp.GetPath().Append(L"marker.txt")));

  // An absolute path passes the full-path check, so this failure comes from CreateProcessW itself.
  EXPECT_FALSE(
      LaunchProcess(CommandLine(FilePath(L"C:\\no such program.exe")), LaunchOptions()).IsValid());
}

// A program named without its folder would be found in the current folder
// or beside this program, wherever they are: it is not started at all.
TEST(LaunchTest, RefusesAProgramNotNamedByItsFullPath) {
  ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  FilePath system;
  ASSERT_TRUE(PathService::Get(DIR_SYSTEM, &system));
  // A working copy of cmd.exe in the current folder: if the bare name were looked up there, the
  // script would run and leave marker.txt behind.
  ASSERT_TRUE(CopyFile(system.Append(L"cmd.exe"), temp.GetPath().Append(L"planted.exe")));
  wchar_t previous[MAX_PATH];
  ASSERT_NE(0u, ::GetCurrentDirectoryW(MAX_PATH, previous));
  ASSERT_TRUE(::SetCurrentDirectoryW(temp.GetPath().value().c_str()));

  CommandLine planted(FilePath(L"planted.exe"));
  planted.AppendArg(L"/c");
  planted.AppendArg(L"echo ran> marker.txt");
  LaunchOptions options;
  options.wait = true;
  options.start_hidden = true;
  const Process process = LaunchProcess(planted, options);
  // Read before the current folder is restored, since that call may change the last error. The
  // restore comes ahead of the checks, as Windows will not delete a folder that is some process's
  // current one.
  const DWORD error = ::GetLastError();
  ::SetCurrentDirectoryW(previous);
  EXPECT_FALSE(process.IsValid());
  EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_PATHNAME), error);
  EXPECT_FALSE(PathExists(temp.GetPath().Append(L"marker.txt")));
}

// The suspended child never gets to run its exit 0, so the 50 ms wait has to time out and the code
// seen later can only be the 9 given to Terminate. |opened| is a second handle to the same process
// and sees that code as well.
TEST(LaunchTest, OpenAndTerminateASuspendedChild) {
  LaunchOptions options;
  options.creation_flags = CREATE_SUSPENDED;
  Process child = LaunchProcess(Cmd(L"exit 0"), options);
  ASSERT_TRUE(child.IsValid());
  Process opened = Process::Open(child.Pid());
  ASSERT_TRUE(opened.IsValid());
  EXPECT_EQ(opened.Pid(), child.Pid());
  EXPECT_FALSE(opened.WaitForExitWithTimeout(std::chrono::milliseconds(50), nullptr));

  EXPECT_TRUE(child.Terminate(9, /*wait=*/true));
  int exit_code = 0;
  ASSERT_TRUE(opened.WaitForExitWithTimeout(TimeDelta(0), &exit_code));
  EXPECT_EQ(exit_code, 9);
  // Ending an ended process again is no failure.
  EXPECT_TRUE(child.Terminate(9, /*wait=*/false));
}

TEST(LaunchTest, InheritsTheListedHandles) {
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  win::ScopedHandle event(::CreateEventW(&inheritable, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event.is_valid());
  LaunchOptions options;
  options.wait = true;
  options.start_hidden = true;
  // The attribute list refuses duplicates, so the start succeeds only because LaunchProcess sorts
  // the handles and drops repeats.
  options.handles_to_inherit = {event.get(), event.get()};  // Named twice on purpose.
  Process process = LaunchProcess(Cmd(L"exit 0"), options);
  ASSERT_TRUE(process.IsValid()) << ::GetLastError();
}

TEST(LaunchTest, GetAppOutputReadsStandardOutputAndExitCode) {
  std::string output;
  EXPECT_TRUE(GetAppOutput(Cmd(L"echo 1.2.3.4"), &output));
  EXPECT_EQ(output, "1.2.3.4\r\n");

  int exit_code = 0;
  // No space before the &, because echo would print it as part of the text.
  EXPECT_TRUE(GetAppOutputWithExitCode(Cmd(L"echo partial& exit 3"), &output, &exit_code));
  EXPECT_EQ(output, "partial\r\n");
  EXPECT_EQ(exit_code, 3);
  EXPECT_FALSE(GetAppOutput(Cmd(L"echo partial& exit 3"), &output));
}

TEST(LaunchTest, GetAppOutputStopsAChildThatDoesNotEnd) {
  auto start = std::chrono::steady_clock::now();
  std::string output;
  int exit_code = 0;
  // A step of 0 keeps the loop from 1 to 2 running for ever, so only the time-out can end this
  // child.
  EXPECT_FALSE(GetAppOutputWithExitCode(Cmd(L"echo started& for /l %i in (1,0,2) do rem"), &output,
                                        &exit_code, std::chrono::milliseconds(1500)));
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  // Nearly the whole 1500 ms must have been used; the 100 ms of slack allows for timer rounding.
  EXPECT_GE(elapsed, std::chrono::milliseconds(1400));
  EXPECT_EQ(output, "started\r\n");
}

}  // namespace
}  // namespace base
