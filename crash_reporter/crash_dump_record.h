// What a crashed process leaves in its own memory for the crash reporter,
// which reads it from outside to write the dump: the crashing thread, the
// exception, and for a crash that raised no exception (an invalid argument
// to the C run time, a pure virtual call) where it happened. The layout is
// read across processes, so every field has a fixed size; both sides are
// 32-bit. Written once by the crashing thread, then only read.
#ifndef CRASH_REPORTER_CRASH_DUMP_RECORD_H_
#define CRASH_REPORTER_CRASH_DUMP_RECORD_H_

#include <cstddef>
#include <cstdint>

namespace crash_reporter {

// What kind of crash an AssertionInfo describes.
enum AssertionType : uint32_t {
  kAssertionNone = 0,
  kAssertionInvalidParameter = 1,
  kAssertionPureCall = 2,
};

// The exception codes of the crashes that the C run time reports through
// handlers rather than exceptions; the dump carries them as its exception.
inline constexpr uint32_t kInvalidParameterExceptionCode = 0xC000000D;
inline constexpr uint32_t kPureCallExceptionCode = 0xC0000025;
// A dump asked for by code, without an exception (STATUS_FATAL_APP_EXIT).
inline constexpr uint32_t kDumpWithoutCrashingExceptionCode = 0x40000015;

struct AssertionInfo {
  static constexpr size_t kTextLength = 128;
  // NUL-terminated, cut to kTextLength - 1 characters.
  wchar_t expression[kTextLength];
  wchar_t function[kTextLength];
  wchar_t file[kTextLength];
  uint32_t line;
  uint32_t type;  // AssertionType.
};
static_assert(sizeof(AssertionInfo) == 776, "the reporter reads 776 bytes of assertion");

struct CrashDumpRecord {
  uint32_t thread_id;
  // Address of the EXCEPTION_POINTERS, in the crashed process.
  uint32_t exception_pointers;
  AssertionInfo assertion;
};
static_assert(sizeof(CrashDumpRecord) == 784, "the reporter reads 784 bytes of record");

// Copies |text| (may be null) into |destination|, cut and NUL-terminated.
// Allocates nothing: it runs on the way to a dump.
inline void CopyAssertionText(const wchar_t* text,
                              wchar_t (&destination)[AssertionInfo::kTextLength]) {
  size_t length = 0;
  if (text) {
    while (length < AssertionInfo::kTextLength - 1 && text[length]) {
      destination[length] = text[length];
      ++length;
    }
  }
  destination[length] = L'\0';
}

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_DUMP_RECORD_H_
