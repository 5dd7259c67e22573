/*
 * Derives the crash paths from the one user-data folder at lookup time, so the order of
 * registering the provider and applying the switch does not matter. Until DIR_USER_DATA has a
 * value, each derived lookup fails.
 */
#include "crash_reporter/crash_reporter_paths.h"

#include <mutex>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/path_service.h"

namespace crash_reporter {
namespace {

constexpr int kFirstCrashKey = DIR_CRASH_DUMPS;
// The end of a PathService range is exclusive, hence the + 1: keys 2002 to 2016 are covered.
// DIR_USER_DATA, 1002, lies outside, so the lookup inside the provider does not come back to it.
constexpr int kEndCrashKeys = FILE_LOCAL_STATE + 1;

struct UserDataEntry {
  CrashReporterPathKey key;
  const wchar_t* name;
};
constexpr UserDataEntry kUserDataEntries[] = {
    {DIR_CRASH_DUMPS, L"Crash Reports"},
    {FILE_CRASH_COUNTS, L"Crash Counts"},
    {FILE_LOCAL_STATE, L"Local State"},
};

bool CrashReporterPathProvider(int key, base::FilePath* result) {
  for (const UserDataEntry& entry : kUserDataEntries) {
    if (entry.key != key) continue;
    base::FilePath user_data;
    if (!base::PathService::Get(DIR_USER_DATA, &user_data)) return false;
    *result = user_data.Append(entry.name);
    return true;
  }
  return false;
}

}  // namespace

void RegisterCrashReporterPathProvider() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    base::PathService::RegisterProvider(&CrashReporterPathProvider, kFirstCrashKey, kEndCrashKeys);
  });
}

bool ApplyUserDataDirSwitch(const base::CommandLine& command_line) {
  base::FilePath switch_value = command_line.GetSwitchValuePath(kUserDataDirSwitch);
  if (switch_value.empty()) return false;
  base::FilePath user_data = base::MakeAbsoluteFilePath(switch_value);
  // The order matters: the override is set only once the folder exists, and a failed step leaves
  // the key untouched.
  return !user_data.empty() && base::CreateDirectory(user_data) &&
         base::PathService::Override(DIR_USER_DATA, user_data);
}

}  // namespace crash_reporter
