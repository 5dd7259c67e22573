// The crash keys that describe an installer process: what it is, which
// build, which stream, how the system treats its exceptions, and the tester's
// markers from the environment. Setting them is cheap and may be repeated;
// any thread.
#ifndef CRASH_REPORTER_INSTALLER_CRASH_KEYS_H_
#define CRASH_REPORTER_INSTALLER_CRASH_KEYS_H_

#include <string>
#include <string_view>

#include "base/files/file_path.h"

namespace crash_reporter {

// Environment variables read for the keys.
inline constexpr char kCrashEmailVariableSuffix[] = "_CRASH_EMAIL";
inline constexpr char kCrashTrautoTestVariable[] = "TARNA_CRASH_REPORTER_TRAUTO_TEST";
inline constexpr char kCrashOriginVariable[] = "TARNA_CRASH_ORIGIN";

// Eight characters of the build stamp (padded with "0") and the build
// number as six digits (its last six when longer).
std::string BuildIdCrashKeyValue(std::string_view build_stamp, int build_number);
// The channel name the crash server sorts reports by.
std::string ReleaseChannelCrashKeyValue(int stream, const std::string& stream_name);
// Which symbols the crash server needs for dumps of |program|.
std::string SymbolsPackageCrashKeyValue(const base::FilePath& program);
// The name of the variable with the tester's e-mail address: the product
// name upper-cased, then kCrashEmailVariableSuffix.
std::string CrashEmailVariable(std::string_view product_name);

// Makes the process-wide store the keeper of the crash-logging interface's
// values, tells the interface of every crash key, and sets the installer's
// own.
void SetInstallerCrashKeys();

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_INSTALLER_CRASH_KEYS_H_
