// Starting other programs, and reading what a short-lived one prints. Any
// thread. Handles are never inherited wholesale: a child gets only the ones
// listed in its options, so that no key, file or pipe of the installer leaks
// into a program it starts.
#ifndef BASE_PROCESS_LAUNCH_H_
#define BASE_PROCESS_LAUNCH_H_

#include <windows.h>

#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/process/process.h"
#include "base/time/time.h"

namespace base {

struct LaunchOptions {
  // Return only once the child has ended. The returned Process still holds
  // its handle, so the exit code can be read.
  bool wait = false;
  // Start without showing a window: SW_HIDE for a windowed program, no
  // console for a console program.
  bool start_hidden = false;
  // Handles the child inherits, each created inheritable by the caller. The
  // standard handles below are added to this list by themselves.
  std::vector<HANDLE> handles_to_inherit;
  // Standard handles for the child; any not set is NUL, never this
  // process's own.
  HANDLE stdin_handle = nullptr;
  HANDLE stdout_handle = nullptr;
  HANDLE stderr_handle = nullptr;
  // The child's current folder; empty for the caller's.
  FilePath current_directory;
  // Added to CreateProcessW's creation flags (CREATE_SUSPENDED,
  // CREATE_NEW_PROCESS_GROUP, ...).
  DWORD creation_flags = 0;
};

// Starts |command_line|, whose program must be named by its full path (it is
// never searched for). An invalid Process when it could not be started;
// GetLastError() then says why (ERROR_BAD_PATHNAME for a relative name).
Process LaunchProcess(const CommandLine& command_line, const LaunchOptions& options);

// How long GetAppOutput waits for a child unless told otherwise.
inline constexpr TimeDelta kDefaultAppOutputTimeout = std::chrono::seconds(30);

// Runs |command_line| hidden, with its standard output read into |output|.
// True when the child ended within |timeout| (it is terminated otherwise),
// with its exit code in |exit_code|. The output read so far is kept either way.
bool GetAppOutputWithExitCode(const CommandLine& command_line, std::string* output, int* exit_code,
                              TimeDelta timeout = kDefaultAppOutputTimeout);
// The same, true only when the child also exited with code 0.
bool GetAppOutput(const CommandLine& command_line, std::string* output,
                  TimeDelta timeout = kDefaultAppOutputTimeout);

}  // namespace base

#endif  // BASE_PROCESS_LAUNCH_H_
