/*
 * Maps a large, an empty and a missing file through one reader, so each later Initialize must
 * first drop what the reader held.
 */
#include "base/files/memory_mapped_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"

namespace base {
namespace {

TEST(MemoryMappedFileTest, MapsTheWholeFileForReading) {
  ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  FilePath out = temp.GetPath().Append(L"out.bin");
  constexpr size_t kSize = 70000;  // More than one allocation granule.
  std::string contents(kSize, '\0');
  contents.replace(0, 4, "head");
  // At offset 69996, past the first 65536 bytes, so one granule mapped alone would not reach it.
  contents.replace(kSize - 4, 4, "tail");
  ASSERT_TRUE(WriteFile(out, contents));
  MemoryMappedFile reader;
  ASSERT_TRUE(reader.Initialize(out));
  ASSERT_EQ(reader.length(), kSize);
  EXPECT_EQ(std::memcmp(reader.data(), "head", 4), 0);
  EXPECT_EQ(std::memcmp(reader.data() + kSize - 4, "tail", 4), 0);

  FilePath empty = temp.GetPath().Append(L"empty");
  ASSERT_TRUE(WriteFile(empty, ""));
  ASSERT_TRUE(reader.Initialize(empty));
  EXPECT_TRUE(reader.bytes().empty());

  EXPECT_FALSE(reader.Initialize(temp.GetPath().Append(L"missing")));
  // The empty file left the reader valid, so this shows that a failed Initialize closes it.
  EXPECT_FALSE(reader.IsValid());
}

}  // namespace
}  // namespace base
