// The fetcher asking the loopback download service for its package and
// components, as a controller sees it.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/json/json_writer.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "base/test/run_loop_with_timeout.h"
#include "desktop/windows/installer/checksum_checker/checksum_checker.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/lzma_util/test_archives.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_parts_impl.h"
#include "desktop/windows/installer/package_fetcher/payload_manager.h"
#include "desktop/windows/installer/package_fetcher/recording_fetcher_delegate.h"
#include "desktop/windows/installer/package_fetcher/unpack_folder.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/wininet/test_download_server.h"

namespace installer {
namespace {

using test::RecordingFetcherDelegate;

using test::DownloadServerUrl;
using test::TestResource;

constexpr char kTrackingBlob[] = "dHJhY2tpbmc=";
constexpr int kPackageSize = 3000;
constexpr int kPartnerSize = 100;
// Downloads from the loopback server take longer than work in memory.
constexpr auto kAttemptTimeout = std::chrono::seconds(60);

class NoPayload : public PayloadManager {
 public:
  PayloadType GetPayloadType() const override { return kPayloadNone; }
  std::string GetPayload() const override { return {}; }
  bool WritePayloadToFile(const base::FilePath& path) const override { return false; }
  void SetPayload(std::string data) override {}
};

// The downloaded test resource has no version of its own; this stands in
// for the version check with a verdict given by the test, and notes which
// files the folder held when it was marked ready.
class VerdictParts : public PackageFetcherPartsImpl {
 public:
  VerdictParts(const char* rejection, std::map<std::wstring, std::string>* at_ready)
      : rejection_(rejection), at_ready_(at_ready) {}
  bool CheckMainComponentVersion(const base::FilePath& package,
                                 const PayloadManager& payload_manager) override {
    if (*rejection_) return SetInstallerError(kResultFailed, rejection_);
    return true;
  }
  bool WriteReadyMarker(const base::FilePath& folder) override {
    *at_ready_ = test::ListTree(folder);
    return PackageFetcherPartsImpl::WriteReadyMarker(folder);
  }

 private:
  const char* const rejection_;
  std::map<std::wstring, std::string>* const at_ready_;
};

std::string Sha256(const std::string& bytes) {
  return ComputeSha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string ToJson(base::DictionaryValue dictionary) {
  std::string text;
  EXPECT_TRUE(base::JSONWriter::Write(base::Value(std::move(dictionary)), &text));
  return text;
}

base::Value Component(const char* type, const std::string& filename, int size,
                      const std::string& checksum) {
  base::DictionaryValue component;
  component.SetString("type", type);
  component.SetString("filename", filename);
  component.SetString("location", base::WideToUTF8(DownloadServerUrl(false, "ok", size)));
  component.SetString("checksum", checksum);
  component.SetInteger("archive", 0);
  return base::Value(std::move(component));
}

// A reply naming the package, served over HTTP, with |components|.
std::string Reply(const std::string& checksum, base::ListValue components = {},
                  int package_size = kPackageSize) {
  base::DictionaryValue reply;
  reply.SetString("installer", base::WideToUTF8(DownloadServerUrl(false, "ok", package_size)));
  reply.SetString("installer_checksum", checksum);
  reply.SetString("url_welcome", "https://welcome.tarna.example/");
  reply.Set("components", base::Value(std::move(components)));
  return ToJson(std::move(reply));
}

// The download service: the process's switch pointed at a server answer.
class ScopedPackageServer {
 public:
  explicit ScopedPackageServer(const std::wstring& url) {
    base::CommandLine::ForCurrentProcess()->AppendSwitchNative(switches::kInternalPackageServer,
                                                               url);
  }
  ~ScopedPackageServer() {
    base::CommandLine::ForCurrentProcess()->RemoveSwitch(switches::kInternalPackageServer);
  }
};

std::wstring ServiceAnswering(const std::string& reply) {
  return DownloadServerUrl(true, "text", 0, "localhost",
                           "hex=" + base::HexEncodeLower(reply.data(), reply.size()));
}

class PackageFetcherServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::TrustDownloadServer(); }
  void SetUp() override { ASSERT_TRUE(base_.CreateUniqueTempDir()); }

  // Runs one attempt against a service at |service_url|.
  void Fetch(const std::wstring& service_url, const char* rejection = "", bool skip_primary = false,
             std::vector<std::string> needed = {}) {
    ScopedPackageServer server(service_url);
    fetcher_ = std::make_unique<PackageFetcher>(
        base_.GetPath(), std::make_unique<VerdictParts>(rejection, &at_ready_), &delegate_,
        &delegate_, &payload_, 0, false, kTrackingBlob);
    if (skip_primary) fetcher_->SetSkipPrimaryPackage();
    fetcher_->SetNeededDownloadableResources(std::move(needed));
    fetcher_->Start();
    ASSERT_TRUE(delegate_.WaitForEndOfAttempt(kAttemptTimeout));
  }

  base::MessageLoop loop_;
  base::ScopedTempDir base_;
  NoPayload payload_;
  RecordingFetcherDelegate delegate_;
  std::map<std::wstring, std::string> at_ready_;
  std::unique_ptr<PackageFetcher> fetcher_;
};

TEST_F(PackageFetcherServerTest, FetchesThePackageAndPlacesItsComponents) {
  const std::string partner = TestResource(kPartnerSize);
  base::ListValue components;
  components.Append(Component("partner_content", "partner.dat", kPartnerSize, Sha256(partner)));
  // Names from the network that would leave the folder or replace its own
  // files are skipped.
  components.Append(Component("partner_content", "..\\escaped.dat", kPartnerSize, Sha256(partner)));
  components.Append(Component("partner_content", "Tarna_Package", kPartnerSize, Sha256(partner)));
  // Not needed by this run.
  components.Append(Component("downloadable_resource", "res.pak", kPartnerSize, Sha256(partner)));
  Fetch(ServiceAnswering(Reply(Sha256(TestResource(kPackageSize)), std::move(components))));

  ASSERT_TRUE(delegate_.errors.empty()) << delegate_.errors[0].message;
  EXPECT_EQ(
      delegate_.statuses,
      (std::vector<int>{kFetcherStarted, kFetcherFetchingDownloadUrl, kFetcherDownloadUrlFetched,
                        kFetcherFetchingAdditionalContent, kFetcherPackageReady}));
  const std::map<std::wstring, std::string> expected = {
      {kPackageFileName, TestResource(kPackageSize)},
      {kServerTrackingDataFileName, kTrackingBlob},
      {kInstallerPrefsIncludeFileName, R"({"welcome-url":"https://welcome.tarna.example/"})"},
      {L"partner.dat", partner},
      {kFilesListFileName, "partner.dat\r\n"},
  };
  EXPECT_EQ(at_ready_, expected);
  EXPECT_TRUE(base::PathExists(fetcher_->GetUnpackFolder().Append(kReadyMarkerFileName)));
  EXPECT_FALSE(base::PathExists(base_.GetPath().Append(L"escaped.dat")));
}

// The welcome address goes through the preference store, whose file is
// written on the store's own thread; the backend reads it once the folder is
// marked ready, so the write is waited for. Without components to fetch in
// between, the marker follows the write at once, so a run that did not wait
// marks its folder before the file is there (or while its temporary file
// is); a few runs make sure.
TEST_F(PackageFetcherServerTest, TheWelcomeAddressIsWrittenBeforeTheFolderIsMarkedReady) {
  constexpr int kRuns = 4;
  const std::string package = TestResource(kPackageSize);
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    delegate_.statuses.clear();
    Fetch(ServiceAnswering(Reply(Sha256(package))));
    ASSERT_TRUE(delegate_.errors.empty()) << delegate_.errors[0].message;
    ASSERT_EQ(delegate_.statuses.back(), kFetcherPackageReady);
    const std::map<std::wstring, std::string> expected = {
        {kPackageFileName, package},
        {kServerTrackingDataFileName, kTrackingBlob},
        {kInstallerPrefsIncludeFileName, R"({"welcome-url":"https://welcome.tarna.example/"})"},
    };
    EXPECT_EQ(at_ready_, expected);
  }
}

TEST_F(PackageFetcherServerTest, RejectsWhatTheReplyDoesNotBackUp) {
  const std::string good = Sha256(TestResource(kPackageSize));
  const std::string wrong(64, '0');
  const std::wstring elsewhere = DownloadServerUrl(false, "ok", 10, "127.0.0.2");
  struct Case {
    const char* what;
    std::wstring service;
    const char* rejection;
    test::FetcherError error;
  } const cases[] = {
      {"checksum",
       ServiceAnswering(Reply(wrong)),
       "",
       {kFetcherErrorFetch, "Checksum incorrect for the downloaded package, actual " + good +
                                ", expected " + wrong + ", file length 3000"}},
      {"older",
       ServiceAnswering(Reply(good)),
       "Downloaded item is older than the installer",
       {kFetcherErrorVersionCheck, "Downloaded item is older than the installer"}},
      {"stream",
       ServiceAnswering(Reply(good)),
       "Downloaded item is of a different stream than the installer",
       {kFetcherErrorVersionCheck, "Downloaded item is of a different stream than the installer"}},
      {"list",
       ServiceAnswering("[]"),
       "",
       {kFetcherErrorFetch, "Failed parsing json reply: Content is not a dictionary []"}},
      {"text",
       ServiceAnswering("no json"),
       "",
       {kFetcherErrorFetch, "Failed parsing json reply: Invalid JSON no json"}},
      {"no package",
       ServiceAnswering(R"({"installer_checksum":"00"})"),
       "",
       {kFetcherErrorFetch,
        R"(Failed parsing json reply: Missing full package url {"installer_checksum":"00"})"}},
      {"redirect",
       DownloadServerUrl(false, "redirect", 0, "localhost", "to=" + base::WideToUTF8(elsewhere)),
       "",
       {kFetcherErrorFetch,
        "Failed fetching the download URL with state 4\nRedirect URL is "
        "disallowed " +
            base::WideToUTF8(elsewhere) + "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delegate_.errors.clear();
    Fetch(c.service, c.rejection);
    ASSERT_EQ(delegate_.errors.size(), 1u);
    EXPECT_EQ(delegate_.errors[0].type, c.error.type);
    EXPECT_EQ(delegate_.errors[0].message, c.error.message);
    EXPECT_FALSE(base::PathExists(fetcher_->GetUnpackFolder().Append(kReadyMarkerFileName)));
  }
}

// A run that only repairs resources takes no package, but its folder is
// still marked ready, once everything the backend reads is in it.
TEST_F(PackageFetcherServerTest, ResourcesAloneAreMarkedReadyAfterTheInstallerCopy) {
  const std::string resource = TestResource(kPartnerSize);
  base::ListValue components;
  components.Append(Component("downloadable_resource", "res.pak", kPartnerSize, Sha256(resource)));
  Fetch(ServiceAnswering(Reply(std::string(64, '0'), std::move(components))), "", true,
        {"res.pak"});

  ASSERT_TRUE(delegate_.errors.empty()) << delegate_.errors[0].message;
  ASSERT_EQ(delegate_.statuses.back(), kFetcherPackageReady);
  ASSERT_EQ(at_ready_.count(kSetupFileName), 1u);
  at_ready_.erase(kSetupFileName);
  const std::map<std::wstring, std::string> expected = {
      {L"res.pak", resource},
      {kFilesListFileName, "res.pak\r\n"},
  };
  EXPECT_EQ(at_ready_, expected);
  EXPECT_TRUE(base::PathExists(fetcher_->GetUnpackFolder().Append(kReadyMarkerFileName)));
}

// Six attempts in all, but only three once the service answered three times
// that it has nothing, or once 4 MiB have arrived over the attempts: each
// attempt here fails, and the controller's retry asks whether another may
// follow (the test starts it at once rather than after the delay).
TEST_F(PackageFetcherServerTest, RetriesRunOutSoonerAfterNoContentOrALargeDownload) {
  constexpr int kLargePackage = 4 * 1024 * 1024;
  const std::string wrong_checksum(64, '0');
  const struct {
    const char* what;
    std::wstring service;
    size_t attempts;
  } kCases[] = {
      {"no content", DownloadServerUrl(false, "s204"), 3},
      {"large package", ServiceAnswering(Reply(wrong_checksum, {}, kLargePackage)), 3},
      {"small package", ServiceAnswering(Reply(wrong_checksum)), 6},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScopedPackageServer server(c.service);
    RecordingFetcherDelegate delegate;
    PackageFetcher fetcher(base_.GetPath(), std::make_unique<VerdictParts>("", &at_ready_),
                           &delegate, &delegate, &payload_, 0, false, kTrackingBlob);
    for (size_t attempt = 1;; ++attempt) {
      fetcher.Start();
      ASSERT_TRUE(delegate.WaitForEndOfAttempt(kAttemptTimeout));
      ASSERT_EQ(delegate.errors.size(), attempt);
      if (!fetcher.RetryIfAllowed()) break;
      ASSERT_LT(attempt, c.attempts) << delegate.errors.back().message;
    }
    EXPECT_EQ(delegate.errors.size(), c.attempts);
  }
}

}  // namespace
}  // namespace installer
