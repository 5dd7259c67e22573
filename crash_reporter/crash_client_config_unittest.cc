#include "crash_reporter/crash_client_config.h"

#include <memory>

#include "base/environment.h"
#include "base/path_service.h"
#include "crash_reporter/crash_reporter_paths.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

class CrashClientConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterCrashReporterPathProvider();
    env_->UnSetVar(kCrashLogDirVariable);
  }
  void TearDown() override {
    env_->UnSetVar(kCrashLogDirVariable);
    base::PathService::RemoveOverride(DIR_USER_DATA);
  }

  std::unique_ptr<base::Environment> env_ = base::Environment::Create();
  const CrashClientConfig& config_ = CrashClientConfig::GetInstance();
};

TEST_F(CrashClientConfigTest, DumpsGoToTheVariableThenToTheUserDataDir) {
  base::FilePath location;
  EXPECT_FALSE(config_.GetCrashDumpLocation(&location));
  EXPECT_FALSE(config_.GetCrashMetricsLocation(&location));

  const base::FilePath user_data(L"C:\\profile");
  ASSERT_TRUE(base::PathService::Override(DIR_USER_DATA, user_data));
  ASSERT_TRUE(config_.GetCrashDumpLocation(&location));
  EXPECT_EQ(user_data.Append(L"Crash Reports"), location);
  ASSERT_TRUE(config_.GetCrashMetricsLocation(&location));
  EXPECT_EQ(user_data.Append(L"Crash Counts"), location);

  ASSERT_TRUE(env_->SetVar(kCrashLogDirVariable, "C:\\d\xC3\xBCmps"));
  ASSERT_TRUE(config_.GetCrashDumpLocation(&location));
  EXPECT_EQ(base::FilePath(L"C:\\d\u00FCmps"), location);
}

}  // namespace
}  // namespace crash_reporter
