#include "base/files/file_enumerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/files/scoped_temp_dir.h"

namespace base {
namespace {

class FileEnumeratorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    ASSERT_TRUE(CreateDirectory(temp_.GetPath().Append(L"sub.d\\deeper")));
    for (const wchar_t* file : {L"a.txt", L"b.DLL", L"sub.d\\c.txt", L"sub.d\\deeper\\d.dll"})
      ASSERT_TRUE(WriteFile(temp_.GetPath().Append(file), "12345"));
  }

  // The paths found, relative to the folder, in sorted order.
  std::set<std::wstring> Walk(bool recursive, int types, const wchar_t* pattern) {
    FileEnumerator walk(temp_.GetPath(), recursive, types, pattern);
    std::set<std::wstring> found;
    for (FilePath path = walk.Next(); !path.empty(); path = walk.Next()) {
      found.insert(path.value().substr(temp_.GetPath().value().size() + 1));
    }
    return found;
  }

  ScopedTempDir temp_;
};

TEST_F(FileEnumeratorTest, TypesPatternsAndRecursion) {
  using Set = std::set<std::wstring>;
  constexpr int kBoth = FileEnumerator::FILES | FileEnumerator::DIRECTORIES;
  struct Case {
    bool recursive;
    int types;
    const wchar_t* pattern;
    Set expected;
  };
  const Case kCases[] = {
      {false, kBoth, L"*", {L"a.txt", L"b.DLL", L"sub.d"}},
      {false, FileEnumerator::FILES, L"*", {L"a.txt", L"b.DLL"}},
      {false, FileEnumerator::DIRECTORIES, L"*", {L"sub.d"}},
      {true, FileEnumerator::FILES, L"*.dll", {L"b.DLL", L"sub.d\\deeper\\d.dll"}},
      // Sub-folders are entered even when their names do not match.
      {true, FileEnumerator::FILES, L"?.txt", {L"a.txt", L"sub.d\\c.txt"}},
      {true, FileEnumerator::DIRECTORIES, L"*", {L"sub.d", L"sub.d\\deeper"}},
      {true, kBoth, L"*.d", {L"sub.d"}},
      {false, kBoth, L"nothing*", {}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Walk(c.recursive, c.types, c.pattern), c.expected)
        << c.pattern << " recursive " << c.recursive << " types " << c.types;
  }
}

TEST_F(FileEnumeratorTest, MissingFolderYieldsNothing) {
  FileEnumerator walk(temp_.GetPath().Append(L"missing"), true, FileEnumerator::FILES);
  EXPECT_TRUE(walk.Next().empty());
  EXPECT_TRUE(walk.Next().empty());
}

}  // namespace
}  // namespace base
