/*
 * Fills the process-wide crash key store with what identifies this installer process.
 * SetInstallerCrashKeys first routes the crash-logging interface to CrashKeyStore and registers
 * the known keys, then sets values through that interface, so the order of its steps matters. The
 * other functions work out single values from build data, the program's path, the system or the
 * environment.
 */
#include "crash_reporter/installer_crash_keys.h"

#include <windows.h>

#include <memory>
#include <optional>

#include "base/base_paths.h"
#include "base/debug/crash_logging.h"
#include "base/environment.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "crash_reporter/crash_client_config.h"
#include "crash_reporter/crash_key_store.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/common/branding/streams.h"

namespace crash_reporter {
namespace {

constexpr size_t kBuildStampLength = 8;
constexpr size_t kBuildNumberDigits = 6;
constexpr wchar_t kTestProgramSuffix[] = L"_browsertests";

// An empty variable counts as unset, so it neither sets an empty key nor hides the variable that
// is looked at next.
std::optional<std::string> GetNonEmptyVar(base::Environment& env, std::string_view name) {
  std::string value;
  if (!env.GetVar(name, &value) || value.empty()) return std::nullopt;
  return value;
}

// Whether exceptions raised in kernel-to-user callbacks are swallowed, as
// the process's user-mode exception policy says. Empty on systems without
// the policy functions.
std::string ExceptionPolicyCrashKeyValue() {
  using GetPolicyFunction = BOOL(WINAPI*)(LPDWORD);
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  // Looked up at run time, because linking to the function directly would keep the program from
  // starting on a system that lacks it.
  auto get_policy = reinterpret_cast<GetPolicyFunction>(
      kernel32 ? ::GetProcAddress(kernel32, "GetProcessUserModeExceptionPolicy") : nullptr);
  DWORD policy = 0;
  if (!get_policy || !get_policy(&policy)) return std::string();
  // At least four hex digits: a policy of 1 gives "0x0001".
  return base::StringPrintf("0x%04lx", policy);
}

// "1" means a 32-bit process on 64-bit Windows. A failed query gives an empty value, which keeps
// it apart from a real "0".
std::string IsWow64CrashKeyValue() {
  BOOL is_wow64 = FALSE;
  if (!::IsWow64Process(::GetCurrentProcess(), &is_wow64)) return std::string();
  return is_wow64 ? "1" : "0";
}

// The crash-logging interface keeps its values in the process-wide store.
void SetStoredCrashKey(std::string_view key, std::string_view value) {
  CrashKeyStore::GetInstance().SetCrashKeyValue(key, value);
}

void ClearStoredCrashKey(std::string_view key) {
  CrashKeyStore::GetInstance().ClearCrashKeyValue(key);
}

}  // namespace

std::string BuildIdCrashKeyValue(std::string_view build_stamp, int build_number) {
  // A short stamp is padded on the right: "ab" becomes "ab000000".
  std::string stamp(build_stamp.substr(0, kBuildStampLength));
  stamp.resize(kBuildStampLength, '0');
  std::string number = std::to_string(build_number);
  // Long numbers lose their leading digits, short ones gain zeros: 1234567 gives "234567" and 42
  // gives "000042". The result is thus 14 characters long whatever the input.
  if (number.size() > kBuildNumberDigits)
    number.erase(0, number.size() - kBuildNumberDigits);
  else
    number.insert(0, kBuildNumberDigits - number.size(), '0');
  return stamp + number;
}

std::string ReleaseChannelCrashKeyValue(int stream, const std::string& stream_name) {
  // Two streams have a fixed name here; any other is reported under its own name.
  switch (stream) {
    case branding::kStreamSteady:
      return "release";
    case branding::kStreamCrafter:
      return "vesper";
    default:
      return stream_name;
  }
}

std::string SymbolsPackageCrashKeyValue(const base::FilePath& program) {
  // The extension is dropped before the comparison, so x_browsertests.exe matches, while a folder
  // of that name does not. An empty path gives "browser-syms".
  return base::EndsWith(program.BaseName().RemoveExtension().value(), kTestProgramSuffix)
             ? "tests-syms"
             : "browser-syms";
}

std::string CrashEmailVariable(std::string_view product_name) {
  return base::ToUpperASCII(product_name) + kCrashEmailVariableSuffix;
}

void SetInstallerCrashKeys() {
  // Has to come first: the calls below reach the store only through these two functions.
  base::debug::SetCrashKeyReportingFunctions(&SetStoredCrashKey, &ClearStoredCrashKey);
  CrashClientConfig::GetInstance().RegisterCrashKeys();
  base::FilePath program;
  base::PathService::Get(base::FILE_EXE, &program);
  const std::string stream_name = branding::GetStreamName();

  using base::debug::SetCrashKeyValue;
  SetCrashKeyValue("ptype", "installer");
  SetCrashKeyValue("channel", stream_name);
  SetCrashKeyValue("ver", branding::GetFullVersion());
  SetCrashKeyValue("prod", branding::GetBrandingConfig().GetCrashUploadProductName());
  SetCrashKeyValue("BuildID",
                   BuildIdCrashKeyValue(branding::GetBuildStamp(), branding::GetBuildNumber()));
  SetCrashKeyValue("ReleaseChannel",
                   ReleaseChannelCrashKeyValue(branding::GetChannel(), stream_name));
  SetCrashKeyValue("plat", "Win32");
  SetCrashKeyValue("symbols-package", SymbolsPackageCrashKeyValue(program));
  SetCrashKeyValue("UBN", std::to_string(branding::GetUniqueBuildNumber()));
  SetCrashKeyValue("exception_policy", ExceptionPolicyCrashKeyValue());
  SetCrashKeyValue("is_wow64", IsWow64CrashKeyValue());

  std::unique_ptr<base::Environment> env = base::Environment::Create();
  // The markers are set only when their variables are. Calling again after a variable is gone does
  // not clear the value set before.
  if (auto email = GetNonEmptyVar(*env, CrashEmailVariable(branding::GetProductName())))
    SetCrashKeyValue("Email", *email);
  // The test marker wins: with both variables set, Origin is "TrAuto" and the origin variable is
  // not read.
  if (auto trauto_test = GetNonEmptyVar(*env, kCrashTrautoTestVariable)) {
    SetCrashKeyValue("trauto_test", *trauto_test);
    SetCrashKeyValue("Origin", "TrAuto");
  } else if (auto origin = GetNonEmptyVar(*env, kCrashOriginVariable)) {
    SetCrashKeyValue("Origin", *origin);
  }
}

}  // namespace crash_reporter
