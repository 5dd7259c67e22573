/*
 * Checks which parameters end up in a report and how its times are worked out, for a client's
 * crash keys and for the reporter's own crash. The tests pass their own process as the crashed
 * one, so the expected start time can be read directly from the system. CollectFor turns hand-made
 * crash key entries into a parameters map, and the Parameters wrapper reads that map by UTF-8
 * name. Times are compared in whole Unix seconds: exactly where they derive from the process's
 * start, within bounds where they come from the clock.
 */
#include "crash_reporter/report_parameters.h"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "base/environment.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "crash_reporter/installer_crash_keys.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_info.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

// 1 January 1970 as a FILETIME, which counts units of 100 nanoseconds from 1601. Subtracting it
// and dividing by the units in a second gives Unix time.
constexpr int64_t kFileTimeUnixEpoch = 116'444'736'000'000'000;
constexpr int64_t kFileTimeUnitsPerSecond = 10'000'000;
// Slack for the clock moving on during a test.
constexpr int64_t kSlackSeconds = 5;

// Zeroing the entry first is what terminates both strings, since only the characters are copied.
// Name and value must each be shorter than the array they go into.
CrashKeyEntry Entry(std::wstring_view name, std::wstring_view value) {
  CrashKeyEntry entry = {};
  std::wmemcpy(entry.name, name.data(), name.size());
  std::wmemcpy(entry.value, value.data(), value.size());
  return entry;
}

int64_t Seconds(const FILETIME& time) {
  ULARGE_INTEGER value = {{time.dwLowDateTime, time.dwHighDateTime}};
  return (static_cast<int64_t>(value.QuadPart) - kFileTimeUnixEpoch) / kFileTimeUnitsPerSecond;
}

int64_t NowSeconds() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return Seconds(now);
}

int64_t OwnStartSeconds() {
  FILETIME creation, exit, kernel, user;
  EXPECT_TRUE(::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernel, &user));
  return Seconds(creation);
}

// Keeps a reference, so the map must outlive it; the tests hold the map in a local declared before
// the wrapper.
class Parameters {
 public:
  explicit Parameters(const tarna::ParametersMap& map) : map_(map) {}
  bool Has(const char* name) const { return map_.Has(base::UTF8ToWide(name)); }
  // A missing key reads as "(none)", which is no number, so Number fails the test and prints the
  // key's name.
  std::string Get(const char* name) const {
    auto found = map_.values().find(base::UTF8ToWide(name));
    return found == map_.values().end() ? "(none)" : base::WideToUTF8(found->second);
  }
  int64_t Number(const char* name) const {
    int64_t value = -1;
    EXPECT_TRUE(base::StringToInt64(Get(name), &value)) << name << "=" << Get(name);
    return value;
  }

 private:
  const tarna::ParametersMap& map_;
};

// The entries must live until the collection is done, as items is given only a pointer and a
// count; the braced lists in the tests last until this call returns.
tarna::ParametersMap CollectFor(HANDLE process, const std::vector<CrashKeyEntry>& entries) {
  tarna::ClientInfoItems items(entries.data(), entries.size());
  tarna::ParametersMap parameters;
  tarna::CollectParametersForClient(process, items, &parameters);
  return parameters;
}

// Figures of the whole machine, expected with and without a process handle.
constexpr const char* kSystemMemoryFigures[] = {"mem_load", "mem_page_file_avail",
                                                "mem_page_file_total", "mem_physical_avail",
                                                "mem_physical_total"};
// Figures that need a handle to the crashed process: all are expected with one, none without.
constexpr const char* kProcessMemoryFigures[] = {
    "mem_virtual_size",      "process_page_file_peak_usage",  "process_page_file_usage",
    "process_private_usage", "process_working_set_peak_size", "process_working_set_size"};

TEST(ReportParametersTest, TheClientsKeysComeFirstAndTheReporterFillsTheRest) {
  tarna::ParametersMap map = CollectFor(
      ::GetCurrentProcess(),
      {Entry(L"prod", L"ClientProduct"), Entry(L"crash_guid", L"0123"), Entry(L"ptime", L"125000"),
       Entry(L"URL-1", L"https://a.test/"), Entry(L"URL-2", L"page")});
  Parameters parameters(map);

  EXPECT_EQ("ClientProduct", parameters.Get("prod"));
  // The numbered pieces of a long value are joined in order under the name without its number.
  EXPECT_EQ("https://a.test/page", parameters.Get("URL"));
  EXPECT_FALSE(parameters.Has("crash_guid"));
  EXPECT_FALSE(parameters.Has("ptime"));
  EXPECT_FALSE(parameters.Has("ptype"));  // Only a client's own.

  const int64_t start = OwnStartSeconds();
  EXPECT_EQ(start, parameters.Number("StartupTime"));
  // The uptime of 125000 ms is 125 s, added to the process's start rather than read off the clock.
  EXPECT_EQ(start + 125, parameters.Number("CrashTime"));
  EXPECT_GT(parameters.Number("InstallTime"), 0);
  EXPECT_LE(parameters.Number("InstallTime"), NowSeconds());

  for (const char* figure : kSystemMemoryFigures) EXPECT_TRUE(parameters.Has(figure)) << figure;
  for (const char* figure : kProcessMemoryFigures) EXPECT_TRUE(parameters.Has(figure)) << figure;
  EXPECT_GT(parameters.Number("process_working_set_size"), 0);

  EXPECT_EQ(branding::GetFullVersion(), parameters.Get("ver"));
  EXPECT_EQ(std::to_string(branding::GetUniqueBuildNumber()), parameters.Get("UBN"));
  EXPECT_EQ(BuildIdCrashKeyValue(branding::GetBuildStamp(), branding::GetBuildNumber()),
            parameters.Get("BuildID"));
  EXPECT_TRUE(parameters.Has("ReleaseChannel"));
  EXPECT_EQ("browser-syms", parameters.Get("symbols-package"));
}

TEST(ReportParametersTest, WithoutAProcessTheTimesComeFromTheClockAndTheReporterFillsIn) {
  const int64_t before = NowSeconds();
  // A cleared key does not hide the reporter's value.
  tarna::ParametersMap map =
      CollectFor(nullptr, {Entry(L"ptime", L"60000"), Entry(L"prod", L""), Entry(L"Email", L"")});
  Parameters parameters(map);

  const int64_t crash = parameters.Number("CrashTime");
  EXPECT_GE(crash, before);
  EXPECT_LE(crash, before + kSlackSeconds);
  // With no process to ask for its start, the crash is taken as now and the start is counted back
  // from it: 60000 ms puts it 60 s earlier.
  EXPECT_EQ(crash - 60, parameters.Number("StartupTime"));
  EXPECT_FALSE(parameters.Has("InstallTime"));
  for (const char* figure : kSystemMemoryFigures) EXPECT_TRUE(parameters.Has(figure)) << figure;
  for (const char* figure : kProcessMemoryFigures) EXPECT_FALSE(parameters.Has(figure)) << figure;
  EXPECT_EQ(branding::GetBrandingConfig().GetCrashUploadProductName(), parameters.Get("prod"));
  EXPECT_FALSE(parameters.Has("Email"));
  EXPECT_FALSE(parameters.Has("symbols-package"));
}

TEST(ReportParametersTest, AnUnreadableOrNegativeUptimeIsIgnored) {
  for (const wchar_t* uptime : {L"", L"soon", L"12x", L"-5000"}) {
    const int64_t before = NowSeconds();
    tarna::ParametersMap map = CollectFor(::GetCurrentProcess(), {Entry(L"ptime", uptime)});
    Parameters parameters(map);
    EXPECT_EQ(OwnStartSeconds(), parameters.Number("StartupTime"));
    // Without a usable uptime the crash time is the present, so it cannot lie before the reading
    // taken above.
    EXPECT_GE(parameters.Number("CrashTime"), before);
  }
}

TEST(ReportParametersTest, ASelfReportNamesTheReporterAndItsTester) {
  std::unique_ptr<base::Environment> env = base::Environment::Create();
  const std::string email_variable = CrashEmailVariable(branding::GetProductName());
  ASSERT_TRUE(env->SetVar(email_variable, "tester@tarna.example"));
  tarna::ParametersMap map = CollectSelfReportParameters(::GetCurrentProcessId());
  // Unset before the checks, so that the variable does not reach later tests whatever the checks
  // find.
  env->UnSetVar(email_variable);
  Parameters parameters(map);

  EXPECT_EQ("crash_reporter", parameters.Get("ptype"));
  EXPECT_EQ("tester@tarna.example", parameters.Get("Email"));
  EXPECT_EQ(OwnStartSeconds(), parameters.Number("StartupTime"));
  EXPECT_TRUE(parameters.Has("process_private_usage"));
  EXPECT_TRUE(parameters.Has("prod"));
}

}  // namespace
}  // namespace crash_reporter
