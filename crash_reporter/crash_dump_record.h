// What the crash reporter needs to know of a crashed process to write its
// dump: the crashed thread, where the exception pointers lie in that
// process, and, for a C run-time failure, what the run time said about it.
// A crashing process fills the record in its own memory and the reporter
// reads it from there, so the layout is fixed (32-bit processes only).
#ifndef CRASH_REPORTER_CRASH_DUMP_RECORD_H_
#define CRASH_REPORTER_CRASH_DUMP_RECORD_H_

#include <cstddef>
#include <cstdint>

namespace crash_reporter {

enum class CrashType : uint32_t {
  kException = 0,
  kInvalidParameter = 1,
  kPureCall = 2,
};

struct AssertionInfo {
  static constexpr size_t kTextSize = 128;  // Characters, with the NUL.
  wchar_t expression[kTextSize];
  wchar_t function[kTextSize];
  wchar_t file[kTextSize];
  uint32_t line;
  CrashType type;
};
static_assert(sizeof(AssertionInfo) == 776, "the reporter reads 776 bytes of assertion data");

struct CrashDumpRecord {
  uint32_t thread_id;
  // The crashed process's EXCEPTION_POINTERS*, as an address in that
  // process.
  uint32_t exception_pointers;
  AssertionInfo assertion;
};
static_assert(sizeof(CrashDumpRecord) == 784, "the reporter reads records of 784 bytes");

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_DUMP_RECORD_H_
