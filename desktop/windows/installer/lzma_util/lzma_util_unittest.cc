#include "desktop/windows/installer/lzma_util/lzma_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/lzma_util/test_archives.h"

namespace installer {
namespace {

using test::ListTree;
using test::TestArchive;
using test::TestArchiveTree;

class RecordingObserver : public UnpackProgressObserver {
 public:
  void OnFilesToUnpackCounted(int count) override { counts.push_back(count); }
  void OnUnpackProgressChanged(int index) override { indexes.push_back(index); }
  std::vector<int> counts;
  std::vector<int> indexes;
};

// Items in the test tree: 4 files and 5 folders.
constexpr int kTreeItems = 9;

class LzmaUtilTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    target_ = temp_.GetPath().Append(L"work\\out");
  }

  int Unpack(const std::wstring& archive, const std::set<std::wstring>& names = {}) {
    written_.clear();
    created_.clear();
    if (int result = lzma_.Open(TestArchive(archive)); result != LzmaUtil::kOpenOk) return -result;
    return lzma_.UnPack(target_, names, &observer_, &written_, &created_);
  }

  base::ScopedTempDir temp_;
  base::FilePath target_;
  LzmaUtil lzma_;
  RecordingObserver observer_;
  std::vector<base::FilePath> written_;
  std::vector<base::FilePath> created_;
};

TEST_F(LzmaUtilTest, UnpacksEveryItemByteForByteWhereverTheArchiveStarts) {
  for (const wchar_t* archive : {L"plain.7z", L"behind_program.exe", L"straddling.bin"}) {
    SCOPED_TRACE(base::WideToUTF8(archive));
    observer_ = {};
    ASSERT_EQ(Unpack(archive), LzmaUtil::kUnpackOk);
    // Empty folders included, and no buffer file left behind.
    EXPECT_EQ(ListTree(target_), ListTree(TestArchiveTree()));
    EXPECT_EQ(written_.size(), 4u);
    // Every level made, parents first, so that an undo can go backwards.
    std::vector<base::FilePath> expected_created = {temp_.GetPath().Append(L"work"), target_};
    for (const wchar_t* folder : {L"empty", L"nested", L"nested\\inner", L"sub", L"sub\\deeper"})
      expected_created.push_back(target_.Append(folder));
    std::sort(created_.begin() + 2, created_.end());
    EXPECT_EQ(created_, expected_created);
    EXPECT_EQ(observer_.counts, std::vector<int>{kTreeItems});
    ASSERT_EQ(observer_.indexes.size(), static_cast<size_t>(kTreeItems));
    EXPECT_EQ(observer_.indexes.back(), kTreeItems - 1);

    base::FileInfo info;
    ASSERT_TRUE(base::GetFileInfo(target_.Append(L"a.txt"), &info));
    EXPECT_EQ(
        std::chrono::duration_cast<std::chrono::seconds>(info.last_modified.time_since_epoch())
            .count(),
        1614834367);
    lzma_.Close();
    ASSERT_TRUE(base::DeletePathRecursively(temp_.GetPath().Append(L"work")));
  }
}

TEST_F(LzmaUtilTest, UnpacksAgainWithTheSameObject) {
  ASSERT_EQ(Unpack(L"behind_program.exe"), LzmaUtil::kUnpackOk);
  // The file pointer now stands deep in the archive: the search must start
  // over from the beginning of the file.
  std::vector<base::FilePath> created;
  ASSERT_EQ(lzma_.UnPack(target_, {}, nullptr, nullptr, &created), LzmaUtil::kUnpackOk);
  EXPECT_TRUE(created.empty()) << "the folders exist already";
  base::FilePath second = temp_.GetPath().Append(L"second");
  ASSERT_EQ(lzma_.UnPack(second, {}, nullptr, nullptr, nullptr), LzmaUtil::kUnpackOk);
  EXPECT_EQ(ListTree(second), ListTree(TestArchiveTree()));
}

TEST_F(LzmaUtilTest, UnpacksOnlyTheNamedItems) {
  ASSERT_EQ(Unpack(L"plain.7z", {L"sub/deeper/c.txt"}), LzmaUtil::kUnpackOk);
  EXPECT_EQ(written_, std::vector<base::FilePath>{target_.Append(L"sub\\deeper\\c.txt")});
  EXPECT_EQ(observer_.counts, std::vector<int>{1});
  EXPECT_EQ(observer_.indexes, std::vector<int>{0});
  std::string contents;
  ASSERT_TRUE(base::ReadFileToString(written_[0], &contents));
  EXPECT_EQ(contents,
            "gr\xc3\xbc\xc3\x9f"
            "e\n");
}

TEST_F(LzmaUtilTest, ReportsMissingAndUnfindableArchives) {
  EXPECT_EQ(lzma_.UnPack(target_, {}, nullptr, nullptr, nullptr), LzmaUtil::kUnpackNoArchive);
  EXPECT_EQ(lzma_.Open(TestArchive(L"missing.7z")), LzmaUtil::kOpenFileNotFound);
  EXPECT_EQ(lzma_.UnPack(target_, {}, nullptr, nullptr, nullptr), LzmaUtil::kUnpackNoArchive);
  EXPECT_EQ(Unpack(L"too_far.bin"), LzmaUtil::kUnpackNoSignature);
  EXPECT_FALSE(base::PathExists(temp_.GetPath().Append(L"work")));
}

TEST_F(LzmaUtilTest, RefusesArchivesWithNamesOutsideTheTargetOrFoldedTogether) {
  for (const wchar_t* archive :
       {L"dotdot.7z", L"drive.7z", L"stream.7z", L"rooted.7z", L"case_pair.7z", L"trailing_dot.7z",
        L"trailing_blank.7z", L"superscript_device.7z"}) {
    SCOPED_TRACE(base::WideToUTF8(archive));
    EXPECT_EQ(Unpack(archive), LzmaUtil::kUnpackCreateFileFailed);
    // Not even the harmless item beside the hostile one is written.
    EXPECT_TRUE(written_.empty());
    EXPECT_TRUE(created_.empty());
    EXPECT_TRUE(ListTree(temp_.GetPath()).empty());
  }
  EXPECT_FALSE(base::PathExists(base::FilePath(L"C:\\escape.txt")));
}

TEST_F(LzmaUtilTest, DamagedArchivesFailListingWhatWasWritten) {
  EXPECT_EQ(Unpack(L"truncated.7z"), LzmaUtil::kUnpackArchiveOpenFailed);
  EXPECT_TRUE(written_.empty());
  EXPECT_FALSE(base::PathExists(target_));

  EXPECT_EQ(Unpack(L"late_damage.7z"), LzmaUtil::kUnpackExtractFailed);
  std::sort(written_.begin(), written_.end());
  EXPECT_EQ(written_, (std::vector<base::FilePath>{target_.Append(L"part1.txt"),
                                                   target_.Append(L"part2.txt")}));
  EXPECT_EQ(created_.back(), target_);
  EXPECT_EQ(lzma_.GetInPageErrorStatus(), 0);
}

}  // namespace
}  // namespace installer
