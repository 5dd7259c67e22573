#include "crash_reporter/crash_reporter_launcher.h"

#include "crash_reporter/process_token.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

TEST(CrashReporterLauncherTest, AReporterServesOnlyClientsAtOrBelowItsIntegrityLevel) {
  struct Case {
    std::optional<DWORD> reporter;
    std::optional<DWORD> client;
    bool serves;
  };
  constexpr DWORD kLow = SECURITY_MANDATORY_LOW_RID;
  constexpr DWORD kMedium = SECURITY_MANDATORY_MEDIUM_RID;
  constexpr DWORD kHigh = SECURITY_MANDATORY_HIGH_RID;
  const Case kCases[] = {
      // The elevated backend and the unelevated front end's reporter.
      {kMedium, kHigh, false},
      {kMedium, SECURITY_MANDATORY_SYSTEM_RID, false},
      {kMedium, kMedium, true},
      {kHigh, kHigh, true},
      {kMedium, kLow, true},
      {kHigh, kMedium, true},
      // Without integrity levels, or without an answer, as the parent said.
      {std::nullopt, kHigh, true},
      {kMedium, std::nullopt, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.reporter.value_or(0) << " " << c.client.value_or(0));
    EXPECT_EQ(c.serves, CanReporterServe(c.reporter, c.client));
  }
}

// The level the decision reads: this process runs as an administrator,
// elevated, as every process does under Wine.
TEST(CrashReporterLauncherTest, ReadsTheIntegrityLevelOfAProcess) {
  std::optional<DWORD> level = ProcessIntegrityLevel(::GetCurrentProcess());
  ASSERT_TRUE(level);
  EXPECT_GE(*level, static_cast<DWORD>(SECURITY_MANDATORY_MEDIUM_RID));
  EXPECT_TRUE(ProcessUserSid(::GetCurrentProcess()).value_or(L"").starts_with(L"S-1-5-"));
}

}  // namespace
}  // namespace crash_reporter
