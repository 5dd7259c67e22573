#include "crash_reporter/installer_crash_keys.h"

#include <windows.h>

#include <memory>
#include <optional>

#include "base/base_paths.h"
#include "base/environment.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "crash_reporter/crash_key_store.h"
#include "crash_reporter/crash_keys.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/common/branding/streams.h"

namespace crash_reporter {
namespace {

constexpr size_t kBuildStampLength = 8;
constexpr size_t kBuildNumberDigits = 6;
constexpr wchar_t kTestProgramSuffix[] = L"_browsertests";

const CrashKey* FindCrashKey(std::string_view name) {
  for (const CrashKey& key : InstallerCrashKeys()) {
    if (name == key.name) return &key;
  }
  for (const CrashKey& key : BrowserCrashKeys()) {
    if (name == key.name) return &key;
  }
  return nullptr;
}

// The length of the longest prefix of |text| within |limit| bytes that does
// not end inside a UTF-8 sequence.
size_t Utf8PrefixLength(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t length = limit;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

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
  auto get_policy = reinterpret_cast<GetPolicyFunction>(
      kernel32 ? ::GetProcAddress(kernel32, "GetProcessUserModeExceptionPolicy") : nullptr);
  DWORD policy = 0;
  if (!get_policy || !get_policy(&policy)) return std::string();
  return base::StringPrintf("0x%04lx", policy);
}

std::string IsWow64CrashKeyValue() {
  BOOL is_wow64 = FALSE;
  if (!::IsWow64Process(::GetCurrentProcess(), &is_wow64)) return std::string();
  return is_wow64 ? "1" : "0";
}

}  // namespace

void SetCrashKey(CrashKeyStore& store, std::string_view name, std::string_view value) {
  const CrashKey* key = FindCrashKey(name);
  if (!key) return;
  if (key->max_length <= kCrashKeyChunkLength) {
    store.SetCrashKeyValue(name, value);
    return;
  }
  value = value.substr(0, Utf8PrefixLength(value, key->max_length));
  size_t chunks = (key->max_length + kCrashKeyChunkLength - 1) / kCrashKeyChunkLength;
  for (size_t chunk = 1; chunk <= chunks; ++chunk) {
    std::string chunk_name = CrashKeyChunkName(key->name, chunk);
    if (value.empty()) {
      store.ClearCrashKeyValue(chunk_name);
      continue;
    }
    size_t length = Utf8PrefixLength(value, kCrashKeyChunkLength);
    store.SetCrashKeyValue(chunk_name, value.substr(0, length));
    value.remove_prefix(length);
  }
}

std::string BuildIdCrashKeyValue(std::string_view build_stamp, int build_number) {
  std::string stamp(build_stamp.substr(0, kBuildStampLength));
  stamp.resize(kBuildStampLength, '0');
  std::string number = std::to_string(build_number);
  if (number.size() > kBuildNumberDigits)
    number.erase(0, number.size() - kBuildNumberDigits);
  else
    number.insert(0, kBuildNumberDigits - number.size(), '0');
  return stamp + number;
}

std::string ReleaseChannelCrashKeyValue(int stream, const std::string& stream_name) {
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
  return base::EndsWith(program.BaseName().RemoveExtension().value(), kTestProgramSuffix)
             ? "tests-syms"
             : "browser-syms";
}

std::string CrashEmailVariable(std::string_view product_name) {
  return base::ToUpperASCII(product_name) + kCrashEmailVariableSuffix;
}

void SetInstallerCrashKeys() {
  CrashKeyStore& store = CrashKeyStore::GetInstance();
  base::FilePath program;
  base::PathService::Get(base::FILE_EXE, &program);
  const std::string stream_name = branding::GetStreamName();

  SetCrashKey(store, "ptype", "installer");
  SetCrashKey(store, "channel", stream_name);
  SetCrashKey(store, "ver", branding::GetFullVersion());
  SetCrashKey(store, "prod", branding::GetBrandingConfig().GetCrashUploadProductName());
  SetCrashKey(store, "BuildID",
              BuildIdCrashKeyValue(branding::GetBuildStamp(), branding::GetBuildNumber()));
  SetCrashKey(store, "ReleaseChannel",
              ReleaseChannelCrashKeyValue(branding::GetChannel(), stream_name));
  SetCrashKey(store, "plat", "Win32");
  SetCrashKey(store, "symbols-package", SymbolsPackageCrashKeyValue(program));
  SetCrashKey(store, "UBN", std::to_string(branding::GetUniqueBuildNumber()));
  SetCrashKey(store, "exception_policy", ExceptionPolicyCrashKeyValue());
  SetCrashKey(store, "is_wow64", IsWow64CrashKeyValue());

  std::unique_ptr<base::Environment> env = base::Environment::Create();
  if (auto email = GetNonEmptyVar(*env, CrashEmailVariable(branding::GetProductName())))
    SetCrashKey(store, "Email", *email);
  if (auto trauto_test = GetNonEmptyVar(*env, kCrashTrautoTestVariable)) {
    SetCrashKey(store, "trauto_test", *trauto_test);
    SetCrashKey(store, "Origin", "TrAuto");
  } else if (auto origin = GetNonEmptyVar(*env, kCrashOriginVariable)) {
    SetCrashKey(store, "Origin", *origin);
  }
}

}  // namespace crash_reporter
