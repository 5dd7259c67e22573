#include "desktop/windows/installer/package_fetcher/pref_default_overrides_fetcher.h"

#include <gtest/gtest.h>

#include <string>

#include "base/command_line.h"
#include "base/features/feature_registry.h"
#include "base/features/list_feature_reader.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "base/test/run_loop_with_timeout.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/result/installer_features.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/wininet/test_download_server.h"

namespace installer {
namespace {

using test::DownloadServerUrl;

class NoDialogs : public UICallbackRunner {
 public:
  void RunUICallbackAndPostReply(UICallback callback,
                                 base::scoped_refptr<base::SequencedTaskRunner> reply_runner,
                                 UICallbackReply reply) override {}
};

void SetFeature(bool enabled) {
  base::FeatureRegistry* registry = base::GetFeatureRegistry();
  registry->Register(kFeaturePrefDefaultOverridesSupport, false, true);
  base::ListValue states;
  states.AppendString(std::string(kFeaturePrefDefaultOverridesSupport) + (enabled ? "@1" : "@2"));
  base::ListFeatureReader reader(states);
  registry->Initialize(&reader);
}

class PrefDefaultOverridesFetcherServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::TrustDownloadServer(); }
  void SetUp() override { ASSERT_TRUE(folder_.CreateUniqueTempDir()); }
  void TearDown() override {
    base::CommandLine::ForCurrentProcess()->RemoveSwitch(
        switches::kLocalPrefDefaultOverridesServer);
  }

  base::FilePath Target() const { return folder_.GetPath().Append(kPrefDefaultOverridesFileName); }

  // Fetches from |url| and returns how often the done callback ran.
  int Fetch(const std::wstring& url) {
    base::CommandLine::ForCurrentProcess()->AppendSwitchNative(
        switches::kLocalPrefDefaultOverridesServer, url);
    int done = 0;
    base::RunLoop run_loop;
    fetcher_.Fetch(folder_.GetPath(), "blob", [&] {
      ++done;
      run_loop.Quit();
    });
    EXPECT_TRUE(base::test::RunLoopWithTimeout(run_loop, std::chrono::seconds(30)));
    // Anything that would still arrive does so now.
    base::RunLoop().RunUntilIdle();
    return done;
  }

  base::MessageLoop loop_;
  base::ScopedTempDir folder_;
  NoDialogs dialogs_;
  PrefDefaultOverridesFetcher fetcher_{&dialogs_};
};

TEST_F(PrefDefaultOverridesFetcherServerTest, FeatureOffAsksNothing) {
  SetFeature(false);
  bool done = false;
  fetcher_.Fetch(folder_.GetPath(), "blob", [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(fetcher_.state(), kDownloaderIdle);
}

TEST_F(PrefDefaultOverridesFetcherServerTest, EveryOutcomeEndsOnceAndKeepsOnlyAGoodFile) {
  SetFeature(true);
  const std::string overrides = R"({"homepage":"https://tarna.example/"})";
  EXPECT_EQ(
      Fetch(DownloadServerUrl(true, "text", 0, "localhost",
                              "hex=" + base::HexEncodeLower(overrides.data(), overrides.size()))),
      1);
  std::string written;
  EXPECT_TRUE(base::ReadFileToString(Target(), &written));
  EXPECT_EQ(written, overrides);

  const std::wstring elsewhere = DownloadServerUrl(false, "ok", 10, "127.0.0.2");
  const std::wstring in_the_clear = DownloadServerUrl(false, "ok", 10);
  for (const std::wstring& failing :
       {DownloadServerUrl(false, "s404"), DownloadServerUrl(false, "s503"),
        DownloadServerUrl(false, "redirect", 0, "localhost", "to=" + base::WideToUTF8(elsewhere)),
        DownloadServerUrl(true, "r307", 0, "localhost", "to=" + base::WideToUTF8(in_the_clear))}) {
    SCOPED_TRACE(base::WideToUTF8(failing));
    EXPECT_EQ(Fetch(failing), 1);
    EXPECT_EQ(fetcher_.state(), kDownloaderFailed);
    EXPECT_FALSE(base::PathExists(Target()));
  }
  // Refused before anything is sent.
  bool done = false;
  base::CommandLine::ForCurrentProcess()->AppendSwitchNative(
      switches::kLocalPrefDefaultOverridesServer, L"http://evillocalhost/");
  fetcher_.Fetch(folder_.GetPath(), "blob", [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_FALSE(base::PathExists(Target()));
}

}  // namespace
}  // namespace installer
