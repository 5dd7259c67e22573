// The crash keys an installer process may report: each name with the longest
// value it may carry. A value longer than one chunk is reported as numbered
// chunks ("URL-1", "URL-2", ...), each at most kCrashKeyChunkLength
// characters. Constant data; any thread.
#ifndef CRASH_REPORTER_CRASH_KEYS_H_
#define CRASH_REPORTER_CRASH_KEYS_H_

#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/debug/crash_logging.h"

namespace crash_reporter {

using CrashKey = base::debug::CrashKey;

// The longest text a crash-key entry holds, without its terminating NUL.
inline constexpr size_t kCrashKeyChunkLength = 63;

// The keys the installer reports itself.
std::span<const CrashKey> InstallerCrashKeys();
// Keys the browser registers too; their values are never kept here.
std::span<const CrashKey> BrowserCrashKeys();
// Both, as the crash-logging interface is told of them.
std::vector<CrashKey> AllCrashKeys();

// The names under which values are stored: for each installer key, its own
// name when its value fits one chunk, else its chunk names.
std::set<std::string> PermittedCrashKeyNames();

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_KEYS_H_
