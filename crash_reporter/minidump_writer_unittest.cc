#include "crash_reporter/minidump_writer.h"

#include <windows.h>

#include <dbghelp.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "desktop/common/branding/build_info.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

// "MDMP", read as a little-endian number.
constexpr ULONG kDumpSignature = 0x504D444D;

uint32_t AddressOf(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// The data of the stream |type| of the dump |contents|; empty when absent.
std::string FindStream(const std::string& contents, uint32_t type) {
  if (contents.size() < sizeof(MINIDUMP_HEADER)) return std::string();
  const auto* header = reinterpret_cast<const MINIDUMP_HEADER*>(contents.data());
  if (header->Signature != kDumpSignature) return std::string();
  const auto* directory =
      reinterpret_cast<const MINIDUMP_DIRECTORY*>(contents.data() + header->StreamDirectoryRva);
  for (ULONG i = 0; i < header->NumberOfStreams; ++i) {
    if (directory[i].StreamType == type)
      return contents.substr(directory[i].Location.Rva, directory[i].Location.DataSize);
  }
  return std::string();
}

// This process, dumped as if it had crashed here: its own memory stands in
// for a client's.
class MinidumpWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    path_ = temp_dir_.GetPath().Append(L"test.dmp");
    ::RtlCaptureContext(&context_);
    exception_.ExceptionCode = kInvalidParameterExceptionCode;
    pointers_ = {&exception_, &context_};
    thread_id_ = ::GetCurrentThreadId();
    exception_pointers_ = AddressOf(&pointers_);
    assertion_ = {};
    CopyAssertionText(L"count > 0", assertion_.expression);
    assertion_.line = 17;
    assertion_.type = kAssertionInvalidParameter;
  }

  std::string ReadDump() const {
    std::string contents;
    base::ReadFileToString(path_, &contents);
    return contents;
  }

  base::ScopedTempDir temp_dir_;
  base::FilePath path_;
  CONTEXT context_ = {};
  EXCEPTION_RECORD exception_ = {};
  EXCEPTION_POINTERS pointers_ = {};
  // As a client registers them: the reporter reads them from its memory.
  DWORD thread_id_ = 0;
  uint32_t exception_pointers_ = 0;
  AssertionInfo assertion_ = {};
};

TEST_F(MinidumpWriterTest, DumpCarriesExceptionVersionAndAssertion) {
  ASSERT_TRUE(WriteDumpForClient(::GetCurrentProcessId(), AddressOf(&thread_id_),
                                 AddressOf(&exception_pointers_), AddressOf(&assertion_), path_,
                                 UINT32_MAX));
  std::string dump = ReadDump();

  std::string exception = FindStream(dump, ExceptionStream);
  ASSERT_GE(exception.size(), sizeof(MINIDUMP_EXCEPTION_STREAM));
  const auto* stream = reinterpret_cast<const MINIDUMP_EXCEPTION_STREAM*>(exception.data());
  EXPECT_EQ(thread_id_, stream->ThreadId);
  EXPECT_EQ(kInvalidParameterExceptionCode, stream->ExceptionRecord.ExceptionCode);

  EXPECT_EQ(branding::GetFullVersion() + " " + std::to_string(branding::GetUniqueBuildNumber()),
            FindStream(dump, kVersionStreamType));
  std::string assertion = FindStream(dump, kAssertionStreamType);
  ASSERT_EQ(sizeof(AssertionInfo), assertion.size());
  const auto* info = reinterpret_cast<const AssertionInfo*>(assertion.data());
  EXPECT_EQ(std::wstring(L"count > 0"), info->expression);
  EXPECT_EQ(17u, info->line);
}

TEST_F(MinidumpWriterTest, OnlyAnInvalidParameterGetsTheAssertionStream) {
  assertion_.type = kAssertionPureCall;
  ASSERT_TRUE(WriteDumpForClient(::GetCurrentProcessId(), AddressOf(&thread_id_),
                                 AddressOf(&exception_pointers_), AddressOf(&assertion_), path_,
                                 UINT32_MAX));
  std::string dump = ReadDump();
  EXPECT_FALSE(FindStream(dump, kVersionStreamType).empty());
  EXPECT_TRUE(FindStream(dump, kAssertionStreamType).empty());
}

// Two clients crashing at once are dumped at once, on two threads, and
// dbghelp must see one dump at a time: a dump waits while another is being
// written (whose writer holds the lock, as this test does), and comes out
// whole once that one is done.
TEST_F(MinidumpWriterTest, ADumpWaitsWhileAnotherIsWritten) {
  // Several times what a dump of this process takes.
  constexpr DWORD kHeldMs = 3000;
  std::atomic<bool> done{false};
  bool written = false;
  DumpWritingLock().Acquire();
  std::thread writer([&] {
    written = WriteDumpForClient(::GetCurrentProcessId(), AddressOf(&thread_id_),
                                 AddressOf(&exception_pointers_), AddressOf(&assertion_), path_,
                                 UINT32_MAX);
    done = true;
  });
  ::Sleep(kHeldMs);
  const bool done_while_held = done;
  DumpWritingLock().Release();
  writer.join();
  EXPECT_FALSE(done_while_held);
  ASSERT_TRUE(written);
  std::string dump = ReadDump();
  EXPECT_FALSE(FindStream(dump, ExceptionStream).empty());
  EXPECT_FALSE(FindStream(dump, kAssertionStreamType).empty());
}

// Too large even as a plain dump: no file is left.
TEST_F(MinidumpWriterTest, DumpOverTheLimitLeavesNoFile) {
  EXPECT_FALSE(WriteDumpForClient(::GetCurrentProcessId(), AddressOf(&thread_id_),
                                  AddressOf(&exception_pointers_), 0, path_, 1024));
  EXPECT_FALSE(base::PathExists(path_));
}

// Addresses that the client gave but that hold nothing readable.
TEST_F(MinidumpWriterTest, UnreadableRecordWritesNothing) {
  EXPECT_FALSE(WriteDumpForClient(::GetCurrentProcessId(), 0x10, AddressOf(&exception_pointers_), 0,
                                  path_, UINT32_MAX));
  EXPECT_FALSE(base::PathExists(path_));
}

}  // namespace
}  // namespace crash_reporter
