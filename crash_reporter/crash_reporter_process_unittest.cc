/*
 * Covers the two helpers that need no running reporter: the reading of the reporting setting from
 * a real file, and the form of dump names.
 */
#include "crash_reporter/crash_reporter_process.h"

#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

TEST(CrashReporterProcessTest, ReportingStaysOnUnlessTheLocalStateTurnsItOff) {
  struct Case {
    const char* contents;  // Null: no file.
    bool enabled;
  };
  // Only the last row turns reporting off; the others are a missing file, broken text, a wrong
  // top-level type, a missing setting, a value that is not a boolean, and true.
  const Case kCases[] = {
      {nullptr, true},
      {"not json", true},
      {"[1, 2]", true},
      {R"({"user_experience_metrics": {}})", true},
      {R"({"user_experience_metrics": {"reporting_enabled": "no"}})", true},
      {R"({"user_experience_metrics": {"reporting_enabled": true}})", true},
      {R"({"user_experience_metrics": {"reporting_enabled": false}})", false},
  };
  base::ScopedTempDir temp_dir;
  ASSERT_TRUE(temp_dir.CreateUniqueTempDir());
  for (const Case& test : kCases) {
    base::FilePath local_state = temp_dir.GetPath().Append(L"Local State");
    // The cases share one path, so the file of the case before is removed; a null case then really
    // has no file.
    base::DeleteFile(local_state);
    if (test.contents) {
      ASSERT_TRUE(base::WriteFile(local_state, test.contents));
    }
    EXPECT_EQ(test.enabled, ReadReportingSwitch(local_state))
        << (test.contents ? test.contents : "");
  }
  EXPECT_TRUE(ReadReportingSwitch(base::FilePath()));
}

TEST(CrashReporterProcessTest, DumpNamesCarryTheReporterAndTheCounter) {
  EXPECT_EQ(L"tarna-crashlog-272-1.dmp", CrashDumpFileName(272, 1));
  // 4000000000 does not fit a signed 32-bit number, so a signed conversion would show up as a
  // minus sign in the name.
  EXPECT_EQ(L"tarna-crashlog-4000000000-12.dmp", CrashDumpFileName(4000000000u, 12));
}

}  // namespace
}  // namespace crash_reporter
