// The fetcher taking the package that the installer carries into an unpack
// folder of its own, through its delegate as a controller sees it.
#include "desktop/windows/installer/package_fetcher/package_fetcher.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/message_loop/message_loop.h"
#include "base/run_loop.h"
#include "base/test/run_loop_with_timeout.h"
#include "desktop/windows/installer/lzma_util/test_archives.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_parts_impl.h"
#include "desktop/windows/installer/package_fetcher/payload_manager_impl.h"
#include "desktop/windows/installer/package_fetcher/recording_fetcher_delegate.h"
#include "desktop/windows/installer/package_fetcher/stamped_folder_name.h"
#include "desktop/windows/installer/package_fetcher/test_payloads.h"
#include "desktop/windows/installer/package_fetcher/threaded_fetcher.h"
#include "desktop/windows/installer/package_fetcher/unpack_folder.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/installation_file_names.h"

namespace installer {
namespace {

using test::RecordingFetcherDelegate;

constexpr char kTrackingBlob[] = "c2VydmVyIHRyYWNraW5n";

// The real checks, noting which files the folder held when it was marked
// ready.
class ObservedParts : public PackageFetcherPartsImpl {
 public:
  explicit ObservedParts(std::map<std::wstring, std::string>* at_ready) : at_ready_(at_ready) {}
  bool WriteReadyMarker(const base::FilePath& folder) override {
    *at_ready_ = test::ListTree(folder);
    return PackageFetcherPartsImpl::WriteReadyMarker(folder);
  }

 private:
  std::map<std::wstring, std::string>* at_ready_;
};

// A payload whose package cannot be written out, as on a full disk.
class UnwritablePayload : public PayloadManager {
 public:
  PayloadType GetPayloadType() const override { return kPayloadFullPackage; }
  std::string GetPayload() const override { return "7z"; }
  bool WritePayloadToFile(const base::FilePath& path) const override {
    base::WriteFile(path, "7z");
    return false;
  }
  void SetPayload(std::string data) override {}
};

class RejectingParts : public PackageFetcherPartsImpl {
 public:
  bool CheckMainComponentVersion(const base::FilePath& package,
                                 const PayloadManager& payload_manager) override {
    return SetInstallerError(kResultFailed, "Downloaded item is older than the installer");
  }
};

std::string ReadFile(const base::FilePath& path) {
  std::string contents;
  EXPECT_TRUE(base::ReadFileToString(path, &contents)) << path.AsUTF8Unsafe();
  return contents;
}

std::vector<base::FilePath> FoldersIn(const base::FilePath& folder) {
  std::vector<base::FilePath> folders;
  for (const auto& [name, contents] : test::ListTree(folder)) {
    if (contents == "<folder>" && name.find(L'\\') == std::wstring::npos)
      folders.push_back(folder.Append(name));
  }
  return folders;
}

class PackageFetcherTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(base_.CreateUniqueTempDir()); }

  std::unique_ptr<ThreadedFetcher> MakeThreaded(const StampedFolderName& name,
                                                std::unique_ptr<PackageFetcherParts> parts,
                                                PayloadManager* payload,
                                                RecordingFetcherDelegate* delegate) {
    return std::make_unique<ThreadedFetcher>(name, HeldFolder(), std::move(parts), delegate,
                                             delegate, payload, 0, kTrackingBlob);
  }

  base::MessageLoop loop_;
  base::ScopedTempDir base_;
};

TEST_F(PackageFetcherTest, TakesTheEmbeddedPackageIntoAFolderOfItsOwn) {
  PayloadManagerImpl payload(test::TestPayload(L"full.exe"));
  RecordingFetcherDelegate delegate;
  std::map<std::wstring, std::string> at_ready;
  PackageFetcher fetcher(base_.GetPath(), std::make_unique<ObservedParts>(&at_ready), &delegate,
                         &delegate, &payload, 0, false, kTrackingBlob);
  fetcher.Start();
  ASSERT_TRUE(delegate.WaitForEndOfAttempt());

  EXPECT_TRUE(delegate.errors.empty());
  EXPECT_EQ((std::vector<int>{kFetcherStarted, kFetcherPackageReady}), delegate.statuses);
  const base::FilePath folder = fetcher.GetUnpackFolder();
  EXPECT_EQ(base_.GetPath().value(), folder.DirName().value());
  // tarna_package_, fourteen digits of local time, the attempt's number.
  const std::wstring name = folder.BaseName().value();
  ASSERT_EQ(14u + 14u + 1u, name.size()) << folder.AsUTF8Unsafe();
  EXPECT_EQ(L"tarna_package_", name.substr(0, 14));
  EXPECT_EQ(std::wstring::npos, name.find_first_not_of(L"0123456789", 14));
  EXPECT_EQ(L'0', name.back());

  const std::map<std::wstring, std::string> expected = {
      {kPackageFileName, ReadFile(test::TestPackage())},
      {kServerTrackingDataFileName, kTrackingBlob},
  };
  EXPECT_EQ(expected, at_ready);
  std::map<std::wstring, std::string> with_marker = expected;
  with_marker[kReadyMarkerFileName] = "";
  EXPECT_EQ(with_marker, test::ListTree(folder));
}

TEST_F(PackageFetcherTest, TwoRunsInTheSameSecondKeepApart) {
  SYSTEMTIME same_second = {2018, 1, 3, 17, 9, 30, 59, 0};
  const StampedFolderName name(base_.GetPath(), L"tarna_package", same_second);
  PayloadManagerImpl payload(test::TestPayload(L"full.exe"));
  RecordingFetcherDelegate first_delegate, second_delegate;
  auto first =
      MakeThreaded(name, std::make_unique<PackageFetcherPartsImpl>(), &payload, &first_delegate);
  auto second =
      MakeThreaded(name, std::make_unique<PackageFetcherPartsImpl>(), &payload, &second_delegate);
  first->Restart();
  ASSERT_TRUE(first_delegate.WaitForEndOfAttempt());
  second->Restart();
  ASSERT_TRUE(second_delegate.WaitForEndOfAttempt());

  const base::FilePath first_folder = first->GetUnpackFolder();
  const base::FilePath second_folder = second->GetUnpackFolder();
  EXPECT_EQ(L"tarna_package_201801170930590", first_folder.BaseName().value());
  // The next second's name, which carries over into the next minute.
  EXPECT_EQ(L"tarna_package_201801170931000", second_folder.BaseName().value());

  // The first to end takes only its own folder with it.
  first.reset();
  EXPECT_FALSE(base::PathExists(first_folder));
  EXPECT_TRUE(base::PathExists(second_folder.Append(kReadyMarkerFileName)));
  EXPECT_EQ(ReadFile(test::TestPackage()), ReadFile(second_folder.Append(kPackageFileName)));
  second.reset();
  EXPECT_TRUE(FoldersIn(base_.GetPath()).empty());
}

TEST_F(PackageFetcherTest, CompanionFoldersOfTwoRunsKeepApart) {
  PayloadManagerImpl payload(test::TestPayload(L"full.exe"));
  RecordingFetcherDelegate delegate;
  auto first =
      std::make_unique<PackageFetcher>(base_.GetPath(), std::make_unique<PackageFetcherPartsImpl>(),
                                       &delegate, &delegate, &payload, 0, true, "");
  auto second =
      std::make_unique<PackageFetcher>(base_.GetPath(), std::make_unique<PackageFetcherPartsImpl>(),
                                       &delegate, &delegate, &payload, 0, true, "");
  const base::FilePath first_folder = first->GetCompanionFolder();
  const base::FilePath second_folder = second->GetCompanionFolder();
  ASSERT_FALSE(first_folder.empty());
  EXPECT_NE(first_folder.value(), second_folder.value());
  EXPECT_EQ(L"companion_", second_folder.BaseName().value().substr(0, 10));
  ASSERT_TRUE(base::WriteFile(second_folder.Append(L"companion_setup.exe"), "MZ"));

  // The first to end takes only its own folder with it.
  first.reset();
  EXPECT_FALSE(base::PathExists(first_folder));
  EXPECT_TRUE(base::PathExists(second_folder.Append(L"companion_setup.exe")));
  second.reset();
  EXPECT_TRUE(FoldersIn(base_.GetPath()).empty());
}

TEST_F(PackageFetcherTest, FailuresEndTheAttemptWithTheirType) {
  PayloadManagerImpl full(test::TestPayload(L"full.exe"));
  PayloadManagerImpl corrupted(test::TestPayload(L"not_an_image.exe"));
  UnwritablePayload unwritable;
  struct Case {
    const char* what;
    PayloadManager* payload;
    bool reject_version;
    test::FetcherError error;
  } cases[] = {
      {"short write",
       &unwritable,
       false,
       {kFetcherErrorFetch, "Cannot write the embedded package"}},
      {"corrupted",
       &corrupted,
       false,
       {kFetcherErrorFetch, "The installer executable is corrupted"}},
      {"version",
       &full,
       true,
       {kFetcherErrorVersionCheck, "Downloaded item is older than the installer"}},
  };
  for (const Case& c : cases) {
    RecordingFetcherDelegate delegate;
    std::unique_ptr<PackageFetcherParts> parts;
    if (c.reject_version) {
      parts = std::make_unique<RejectingParts>();
    } else {
      parts = std::make_unique<PackageFetcherPartsImpl>();
    }
    PackageFetcher fetcher(base_.GetPath(), std::move(parts), &delegate, &delegate, c.payload, 0,
                           false, kTrackingBlob);
    fetcher.Start();
    ASSERT_TRUE(delegate.WaitForEndOfAttempt()) << c.what;
    ASSERT_EQ(1u, delegate.errors.size()) << c.what;
    EXPECT_EQ(c.error.type, delegate.errors[0].type) << c.what;
    EXPECT_EQ(c.error.message, delegate.errors[0].message) << c.what;
    EXPECT_EQ(std::vector<int>{kFetcherStarted}, delegate.statuses) << c.what;
    EXPECT_FALSE(base::PathExists(fetcher.GetUnpackFolder().Append(kReadyMarkerFileName)))
        << c.what;
  }
}

TEST_F(PackageFetcherTest, EachAttemptGetsANewFolderUntilTheRetriesRunOut) {
  UnwritablePayload unwritable;
  RecordingFetcherDelegate delegate;
  const StampedFolderName name(base_.GetPath(), L"tarna_package");
  auto fetcher =
      MakeThreaded(name, std::make_unique<PackageFetcherPartsImpl>(), &unwritable, &delegate);
  base::FilePath previous;
  for (int attempt = 0; attempt < 6; ++attempt) {
    ASSERT_TRUE(fetcher->CanRetry()) << attempt;
    fetcher->Restart();
    ASSERT_TRUE(delegate.WaitForEndOfAttempt());
    const base::FilePath folder = fetcher->GetUnpackFolder();
    EXPECT_EQ(name.Path().value() + std::to_wstring(attempt), folder.value());
    if (!previous.empty()) {
      EXPECT_FALSE(base::PathExists(previous));
    }
    previous = folder;
  }
  EXPECT_FALSE(fetcher->CanRetry());
  EXPECT_EQ(6u, delegate.errors.size());
  fetcher.reset();
  EXPECT_TRUE(FoldersIn(base_.GetPath()).empty());
}

TEST_F(PackageFetcherTest, NothingArrivesAfterShutdown) {
  PayloadManagerImpl payload(test::TestPayload(L"full.exe"));
  RecordingFetcherDelegate delegate;
  {
    PackageFetcher fetcher(base_.GetPath(), std::make_unique<PackageFetcherPartsImpl>(), &delegate,
                           &delegate, &payload, 0, true, "");
    fetcher.Start();
  }
  base::RunLoop().RunUntilIdle();
  EXPECT_TRUE(delegate.statuses.empty());
  EXPECT_TRUE(delegate.errors.empty());
  EXPECT_TRUE(FoldersIn(base_.GetPath()).empty());
}

}  // namespace
}  // namespace installer
