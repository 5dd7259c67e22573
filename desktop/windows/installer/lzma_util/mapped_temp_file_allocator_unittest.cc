#include "desktop/windows/installer/lzma_util/mapped_temp_file_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "desktop/windows/installer/lzma_util/test_archives.h"

namespace installer {
namespace {

// Neither a whole number of pages nor of the pieces the file is written in.
constexpr size_t kOddSize = (2 << 20) + 12345;

int64_t BufferFileSize(const base::FilePath& folder) {
  const auto entries = test::ListTree(folder);
  if (entries.size() != 1) return -1;
  int64_t size = -1;
  base::GetFileSize(folder.Append(entries.begin()->first), &size);
  return size;
}

TEST(MappedTempFileAllocatorTest, EachBufferIsAZeroedViewOfTheWholeFile) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  MappedTempFileAllocator allocator(temp.GetPath());
  ASSERT_TRUE(allocator.has_temp_file());

  // A second, smaller buffer reuses the file, which again holds it exactly.
  for (size_t size : {kOddSize, kOddSize / 3}) {
    auto* buffer = static_cast<unsigned char*>(ISzAlloc_Alloc(allocator.get(), size));
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(allocator.ViewContains(buffer) && allocator.ViewContains(buffer + size - 1));
    EXPECT_EQ(BufferFileSize(temp.GetPath()), static_cast<int64_t>(size));
    EXPECT_TRUE(std::all_of(buffer, buffer + size, [](unsigned char b) { return b == 0; }));
    std::fill(buffer, buffer + size, 0xA5);
    ISzAlloc_Free(allocator.get(), buffer);
  }
}

}  // namespace
}  // namespace installer
