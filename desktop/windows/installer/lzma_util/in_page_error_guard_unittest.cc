#include "desktop/windows/installer/lzma_util/in_page_error_guard.h"

#include <gtest/gtest.h>

#include "base/files/scoped_temp_dir.h"
#include "desktop/windows/installer/lzma_util/mapped_temp_file_allocator.h"
#include "desktop/windows/installer/lzma_util/test_archives.h"

namespace installer {
namespace {

// STATUS_DEVICE_DATA_ERROR: what a failing disk reports under a mapping.
constexpr ULONG_PTR kDeviceDataError = 0xC000009C;
constexpr size_t kBufferSize = 1 << 20;

// Raises the fault that the memory manager raises when a page of a mapped
// file cannot be read in.
void RaiseInPageError(const void* address) {
  const ULONG_PTR parameters[] = {0, reinterpret_cast<ULONG_PTR>(address), kDeviceDataError};
  ::RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 3, parameters);
}

// The fault that a page finding no room on a full disk raises where the
// mapping is a sparse file: a write access violation.
void RaiseAccessViolation(const void* address) {
  const ULONG_PTR parameters[] = {1, reinterpret_cast<ULONG_PTR>(address)};
  ::RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 2, parameters);
}

// Catches, after every other handler, what the guard lets pass.
int g_passed_on = 0;
LONG CALLBACK CatchPassedOn(EXCEPTION_POINTERS* pointers) {
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  if (code != EXCEPTION_IN_PAGE_ERROR && code != EXCEPTION_ACCESS_VIOLATION)
    return EXCEPTION_CONTINUE_SEARCH;
  ++g_passed_on;
  return EXCEPTION_CONTINUE_EXECUTION;
}

class InPageErrorGuardTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    last_resort_.reset(::AddVectoredExceptionHandler(FALSE, &CatchPassedOn));
    g_passed_on = 0;
  }

  base::ScopedTempDir temp_;
  base::win::ScopedVectoredExceptionHandler last_resort_;
};

TEST_F(InPageErrorGuardTest, AbsorbsAFaultOnTheViewAndKeepsTheMemoryUsable) {
  MappedTempFileAllocator allocator(temp_.GetPath());
  ASSERT_TRUE(allocator.has_temp_file());
  auto* buffer = static_cast<unsigned char*>(ISzAlloc_Alloc(allocator.get(), kBufferSize));
  ASSERT_TRUE(allocator.ViewContains(buffer));
  buffer[kBufferSize - 1] = 0xAB;
  {
    InPageErrorGuard guard(&allocator);
    RaiseInPageError(buffer + 4096);
    EXPECT_EQ(guard.status(), static_cast<LONG>(kDeviceDataError));
    // The decoder runs on over zeroed memory, which it may read and write.
    EXPECT_EQ(buffer[kBufferSize - 1], 0);
    buffer[kBufferSize - 1] = 1;
  }
  EXPECT_EQ(g_passed_on, 0);
  ISzAlloc_Free(allocator.get(), buffer);
  EXPECT_FALSE(allocator.ViewContains(buffer));
}

TEST_F(InPageErrorGuardTest, AbsorbsAWriteThatFindsTheDiskFull) {
  MappedTempFileAllocator allocator(temp_.GetPath());
  auto* buffer = static_cast<unsigned char*>(ISzAlloc_Alloc(allocator.get(), kBufferSize));
  ASSERT_TRUE(allocator.ViewContains(buffer));
  {
    InPageErrorGuard guard(&allocator);
    RaiseAccessViolation(buffer + kBufferSize / 2);
    EXPECT_EQ(guard.status(), static_cast<LONG>(EXCEPTION_IN_PAGE_ERROR));
    buffer[0] = 1;
    // One outside the view is a fault of the program's own.
    static int outside_the_view;
    RaiseAccessViolation(&outside_the_view);
  }
  EXPECT_EQ(g_passed_on, 1);
  ISzAlloc_Free(allocator.get(), buffer);
}

TEST_F(InPageErrorGuardTest, PassesOnFaultsElsewhereAndAfterItsScope) {
  MappedTempFileAllocator allocator(temp_.GetPath());
  auto* buffer = static_cast<unsigned char*>(ISzAlloc_Alloc(allocator.get(), kBufferSize));
  ASSERT_TRUE(allocator.ViewContains(buffer));
  {
    InPageErrorGuard guard(&allocator);
    static int outside_the_view;
    RaiseInPageError(&outside_the_view);
    EXPECT_EQ(guard.status(), 0);
    EXPECT_EQ(g_passed_on, 1);
  }
  RaiseInPageError(buffer);
  EXPECT_EQ(g_passed_on, 2);
  ISzAlloc_Free(allocator.get(), buffer);
}

TEST_F(InPageErrorGuardTest, TheBufferFileGoesWithTheAllocator) {
  {
    MappedTempFileAllocator allocator(temp_.GetPath());
    void* buffer = ISzAlloc_Alloc(allocator.get(), kBufferSize);
    EXPECT_EQ(test::ListTree(temp_.GetPath()).size(), 1u);
    ISzAlloc_Free(allocator.get(), buffer);
  }
  EXPECT_TRUE(test::ListTree(temp_.GetPath()).empty());
}

}  // namespace
}  // namespace installer
