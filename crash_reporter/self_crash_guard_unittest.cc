/*
 * Tests the pieces of self-reporting that work without a crash: the command line, the event and
 * the registry schedule. The schedule tests run in a fixture that points HKEY_CURRENT_USER at a
 * scratch key, so the functions under test read and write there unawares. Times are stored through
 * StoreLastSelfReportTime and judged through DaysSinceLastSelfReport and ShouldSendSelfReport, so
 * writing and reading are checked together.
 */
#include "crash_reporter/self_crash_guard.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "base/win/registry.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/service/product_names.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

constexpr int64_t kFileTimeUnitsPerDay = 864'000'000'000;
// The current user's hive is redirected here, so that the product's key
// starts out missing and the real one is never touched.
constexpr wchar_t kScratchKey[] = L"Software\\TarnaTests\\SelfCrashGuard";

// Splits the text by the system's own rules for arguments. The strings are copied before the
// single block that holds them is freed.
std::vector<std::wstring> Split(const std::wstring& command_line) {
  int count = 0;
  wchar_t** argv = ::CommandLineToArgvW(command_line.c_str(), &count);
  std::vector<std::wstring> args(argv, argv + count);
  ::LocalFree(argv);
  return args;
}

TEST(SelfCrashGuardTest, TheReportingCommandLineQuotesTheProgram) {
  const base::FilePath program(L"C:\\Program Files (x86)\\Tarna Software\\setup.exe");
  // The address appears in decimal: 0x12345678 is 305419896.
  std::wstring text = MakeSelfReportCommandLine(program, 0x12345678, 4242).GetCommandLineString();
  EXPECT_EQ(
      (std::vector<std::wstring>{program.value(), L"--crash-reporter-exception-info=305419896",
                                 L"--crash-reporter-parent-id=4242"}),
      Split(text));
  // CreateProcessW reads an unquoted program up to its first blank, which
  // here would be C:\Program.
  EXPECT_EQ(L'"', text[0]);
}

TEST(SelfCrashGuardTest, PreparingCreatesTheEventTheReportingInstanceSets) {
  const std::wstring name = SelfReportEventName(::GetCurrentProcessId());
  EXPECT_EQ(L"TarnaCrashReporterException" + std::to_wstring(::GetCurrentProcessId()), name);
  PrepareSelfCrashReport();
  PrepareSelfCrashReport();  // Once is enough.
  base::win::ScopedHandle event(::OpenEventW(SYNCHRONIZE, FALSE, name.c_str()));
  ASSERT_TRUE(event);
  // A wait of 0 ms only asks for the state: a timeout means the event exists but has not been set.
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), ::WaitForSingleObject(event.get(), 0));
}

// SetUp and TearDown mirror each other around the redirection, because kScratchKey is a path in
// the real hive and must be created and deleted while that hive is in effect.
class SelfReportScheduleTest : public testing::Test {
 protected:
  void SetUp() override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExW(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, scratch_.Receive(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, ::RegOverridePredefKey(HKEY_CURRENT_USER, scratch_.get()));
  }

  void TearDown() override {
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    scratch_.reset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
  }

  static uint64_t Now() {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  }

  // SYSTEMTIME holds milliseconds, so finer units are cut off and the stored time is never later
  // than the one given.
  static void StoreFileTime(uint64_t value) {
    FILETIME time = {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
    SYSTEMTIME system_time;
    ASSERT_TRUE(::FileTimeToSystemTime(&time, &system_time));
    StoreLastSelfReportTime(system_time);
  }

  static bool ReadStored(uint64_t* value) {
    base::win::RegKey key(HKEY_CURRENT_USER, installer::GetProductRegistryKey().c_str(),
                          KEY_QUERY_VALUE);
    DWORD size = sizeof(*value);
    DWORD type = REG_NONE;
    return key.ReadValue(kLastSelfReportValueName, value, &size, &type) == ERROR_SUCCESS &&
           type == REG_QWORD && size == sizeof(*value);
  }

  base::win::ScopedRegKey scratch_;
};

TEST_F(SelfReportScheduleTest, TheFirstReportIsAlwaysMadeAndRecordsZero) {
  int64_t days = 0;
  ASSERT_TRUE(DaysSinceLastSelfReport(&days));
  // 100,000 days are about 273 years, far more than a real last report could give.
  EXPECT_GT(days, 100'000);  // Days since 1601.
  // Starts at 1, so that the 0 expected below must come from the registry.
  uint64_t stored = 1;
  ASSERT_TRUE(ReadStored(&stored));
  EXPECT_EQ(0u, stored);
  // This second query finds the stored 0 instead of a missing value and must still allow a report.
  EXPECT_TRUE(ShouldSendSelfReport());
}

TEST_F(SelfReportScheduleTest, ReportsAgainOnlyAfterThreeDays) {
  const struct {
    // Fractions show the rounding down: 2.9 days count as 2 and are refused, 3.01 count as 3 and
    // pass.
    double days_ago;
    bool report;
  } cases[] = {{0, false}, {1, false}, {2.9, false}, {3.01, true}, {40, true}};
  for (const auto& c : cases) {
    StoreFileTime(Now() - static_cast<uint64_t>(c.days_ago * kFileTimeUnitsPerDay));
    EXPECT_EQ(c.report, ShouldSendSelfReport()) << c.days_ago << " days ago";
  }
  int64_t days = -1;
  // The extra 1000 units are 0.1 ms, which must not change the count of 5 whole days.
  StoreFileTime(Now() - 5 * kFileTimeUnitsPerDay - 1000);
  ASSERT_TRUE(DaysSinceLastSelfReport(&days));
  EXPECT_EQ(5, days);
}

TEST_F(SelfReportScheduleTest, AStoredTimeInTheFutureHoldsReportsBack) {
  StoreFileTime(Now() + kFileTimeUnitsPerDay);
  int64_t days = 0;
  EXPECT_FALSE(DaysSinceLastSelfReport(&days));
  EXPECT_FALSE(ShouldSendSelfReport());
}

}  // namespace
}  // namespace crash_reporter
