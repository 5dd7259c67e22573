#include "crash_reporter/report_parameters.h"

#include <windows.h>

#include <psapi.h>
#include <winternl.h>

#include <memory>
#include <optional>
#include <string>

#include "base/environment.h"
#include "base/files/file_path.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/newer_windows_functions.h"
#include "base/win/scoped_handle.h"
#include "crash_reporter/installer_crash_keys.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/common/branding/streams.h"

namespace crash_reporter {
namespace {

// The key that the reporter drops: it identifies the client's session, not
// its crash.
constexpr char kCrashGuidKey[] = "crash_guid";
// The client's uptime in milliseconds when it crashed.
constexpr char kProcessUptimeKey[] = "ptime";
constexpr char kSymbolsPackageKey[] = "symbols-package";
constexpr char kSelfReportProcessType[] = "crash_reporter";

constexpr int64_t kFileTimeUnitsPerSecond = 10'000'000;
constexpr int64_t kFileTimeUnixEpoch = 116'444'736'000'000'000;  // 1970-01-01 as FILETIME.
constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr DWORD kMaxImagePathLength = MAX_PATH;

// NtQueryInformationProcess's class for VM_COUNTERS, which winternl.h
// does not name.
constexpr PROCESSINFOCLASS kProcessVmCounters = static_cast<PROCESSINFOCLASS>(3);

struct VmCounters {
  SIZE_T PeakVirtualSize;
  SIZE_T VirtualSize;
  ULONG PageFaultCount;
  SIZE_T PeakWorkingSetSize;
  SIZE_T WorkingSetSize;
  SIZE_T QuotaPeakPagedPoolUsage;
  SIZE_T QuotaPagedPoolUsage;
  SIZE_T QuotaPeakNonPagedPoolUsage;
  SIZE_T QuotaNonPagedPoolUsage;
  SIZE_T PagefileUsage;
  SIZE_T PeakPagefileUsage;
};

int64_t UnixSecondsFromFileTime(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return (static_cast<int64_t>(value.QuadPart) - kFileTimeUnixEpoch) / kFileTimeUnitsPerSecond;
}

int64_t UnixSecondsNow() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return UnixSecondsFromFileTime(now);
}

std::optional<base::FilePath> ProcessImagePath(HANDLE process) {
  if (!process) return std::nullopt;
  wchar_t path[kMaxImagePathLength];
  DWORD length = kMaxImagePathLength;
  if (!base::win::QueryFullProcessImageNameW(process, 0, path, &length)) return std::nullopt;
  return base::FilePath(std::wstring(path, length));
}

std::optional<int64_t> ProcessStartSeconds(HANDLE process) {
  FILETIME creation, exit, kernel, user;
  if (!process || !::GetProcessTimes(process, &creation, &exit, &kernel, &user))
    return std::nullopt;
  return UnixSecondsFromFileTime(creation);
}

// When the program was put on this machine, as far as its file tells.
std::optional<int64_t> FileCreationSeconds(const base::FilePath& path) {
  base::win::ScopedFileHandle file(::CreateFileW(
      path.value().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, 0, nullptr));
  FILETIME creation;
  if (!file || !::GetFileTime(file.get(), &creation, nullptr, nullptr)) return std::nullopt;
  return UnixSecondsFromFileTime(creation);
}

void AddReportTimes(HANDLE process, std::optional<int64_t> uptime_ms,
                    tarna::ParametersMap* parameters) {
  const int64_t uptime_seconds = uptime_ms.value_or(0) / kMillisecondsPerSecond;
  int64_t start, crash;
  if (std::optional<int64_t> started = ProcessStartSeconds(process)) {
    start = *started;
    crash = uptime_ms ? start + uptime_seconds : UnixSecondsNow();
  } else {
    crash = UnixSecondsNow();
    start = crash - uptime_seconds;
  }
  parameters->SetInt64(L"StartupTime", start);
  parameters->SetInt64(L"CrashTime", crash);
  if (std::optional<base::FilePath> image = ProcessImagePath(process)) {
    if (std::optional<int64_t> installed = FileCreationSeconds(*image))
      parameters->SetInt64(L"InstallTime", *installed);
  }
}

void AddSystemMemoryFigures(tarna::ParametersMap* parameters) {
  MEMORYSTATUSEX status = {sizeof(status)};
  if (!::GlobalMemoryStatusEx(&status)) return;
  parameters->SetUint32(L"mem_load", status.dwMemoryLoad);
  parameters->SetUint64(L"mem_page_file_avail", status.ullAvailPageFile);
  parameters->SetUint64(L"mem_page_file_total", status.ullTotalPageFile);
  parameters->SetUint64(L"mem_physical_avail", status.ullAvailPhys);
  parameters->SetUint64(L"mem_physical_total", status.ullTotalPhys);
}

void AddVirtualSize(HANDLE process, tarna::ParametersMap* parameters) {
  using QueryFunction = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  auto query = reinterpret_cast<QueryFunction>(
      ntdll ? ::GetProcAddress(ntdll, "NtQueryInformationProcess") : nullptr);
  VmCounters counters = {};
  if (!query ||
      !NT_SUCCESS(query(process, kProcessVmCounters, &counters, sizeof(counters), nullptr)))
    return;
  parameters->SetUint64(L"mem_virtual_size", counters.VirtualSize);
}

void AddProcessMemoryCounters(HANDLE process, tarna::ParametersMap* parameters) {
  PROCESS_MEMORY_COUNTERS_EX counters = {sizeof(counters)};
  if (!::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof(counters)))
    return;
  parameters->SetUint64(L"process_page_file_peak_usage", counters.PeakPagefileUsage);
  parameters->SetUint64(L"process_page_file_usage", counters.PagefileUsage);
  parameters->SetUint64(L"process_private_usage", counters.PrivateUsage);
  parameters->SetUint64(L"process_working_set_peak_size", counters.PeakWorkingSetSize);
  parameters->SetUint64(L"process_working_set_size", counters.WorkingSetSize);
}

void AddMemoryFigures(HANDLE process, tarna::ParametersMap* parameters) {
  AddSystemMemoryFigures(parameters);
  if (!process) return;
  AddVirtualSize(process, parameters);
  AddProcessMemoryCounters(process, parameters);
}

void AddProductFields(HANDLE process, tarna::ParametersMap* parameters) {
  const std::string stream_name = branding::GetStreamName();
  parameters->Set("prod", branding::GetBrandingConfig().GetCrashUploadProductName());
  parameters->Set("ver", branding::GetFullVersion());
  parameters->Set("UBN", std::to_string(branding::GetUniqueBuildNumber()));
  parameters->Set("BuildID",
                  BuildIdCrashKeyValue(branding::GetBuildStamp(), branding::GetBuildNumber()));
  parameters->Set("ReleaseChannel",
                  ReleaseChannelCrashKeyValue(branding::GetChannel(), stream_name));
  if (parameters->Has(base::UTF8ToWide(kSymbolsPackageKey))) return;
  if (std::optional<base::FilePath> image = ProcessImagePath(process))
    parameters->Set(kSymbolsPackageKey, SymbolsPackageCrashKeyValue(*image));
}

}  // namespace

tarna::ParametersMap CollectSelfReportParameters(uint32_t pid) {
  tarna::ParametersMap parameters;
  std::unique_ptr<base::Environment> env = base::Environment::Create();
  std::string email;
  if (env->GetVar(CrashEmailVariable(branding::GetProductName()), &email) && !email.empty())
    parameters.Set("Email", email);
  parameters.Set("ptype", kSelfReportProcessType);

  base::win::ScopedHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
  AddReportTimes(process.get(), std::nullopt, &parameters);
  AddMemoryFigures(process.get(), &parameters);
  AddProductFields(process.get(), &parameters);
  return parameters;
}

}  // namespace crash_reporter

namespace tarna {

void CollectParametersForClient(HANDLE process, const ClientInfoItems& items,
                                ParametersMap* parameters) {
  const std::wstring crash_guid = base::UTF8ToWide(crash_reporter::kCrashGuidKey);
  const std::wstring uptime_key = base::UTF8ToWide(crash_reporter::kProcessUptimeKey);
  std::optional<int64_t> uptime_ms;
  items.ForEach([&](const std::wstring& name, const std::wstring& value) {
    // A cleared key keeps its entry with an empty value: it has no value to
    // report, and must not hide the reporter's own.
    if (name == crash_guid || value.empty()) return;
    if (name == uptime_key) {
      int64_t parsed = 0;
      // A negative uptime would put the start after the crash.
      if (base::StringToInt64(base::WideToUTF8(value), &parsed) && parsed >= 0) uptime_ms = parsed;
      return;
    }
    parameters->Set(name, value);
  });
  crash_reporter::AddReportTimes(process, uptime_ms, parameters);
  crash_reporter::AddMemoryFigures(process, parameters);
  crash_reporter::AddProductFields(process, parameters);
}

}  // namespace tarna
