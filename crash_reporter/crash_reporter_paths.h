// The folders and files of crash reporting, as PathService keys. They all
// lie in the user-data folder, so a process started with --user-data-dir
// keeps its dumps and counts there; without a user-data folder they have no
// value and crash reporting keeps nothing on disk. Any thread.
#ifndef CRASH_REPORTER_CRASH_REPORTER_PATHS_H_
#define CRASH_REPORTER_CRASH_REPORTER_PATHS_H_

namespace base {
class CommandLine;
}

namespace crash_reporter {

enum CrashReporterPathKey {
  DIR_USER_DATA = 1002,      // Only an override sets it: see ApplyUserDataDirSwitch.
  DIR_CRASH_DUMPS = 2002,    // Where the reporter writes dumps.
  FILE_CRASH_COUNTS = 2015,  // The crash counters (CrashCountStore).
  FILE_LOCAL_STATE = 2016,   // The shared settings, among them the reporting switch.
};

// Switch naming the user-data folder.
inline constexpr char kUserDataDirSwitch[] = "user-data-dir";

// Answers the crash keys above from DIR_USER_DATA. Once per process; later
// calls do nothing.
void RegisterCrashReporterPathProvider();

// With a --user-data-dir value, creates that folder and makes DIR_USER_DATA
// answer it (made absolute). False when the switch has no value or the
// folder cannot be created; DIR_USER_DATA is then left as it was.
bool ApplyUserDataDirSwitch(const base::CommandLine& command_line);

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_REPORTER_PATHS_H_
