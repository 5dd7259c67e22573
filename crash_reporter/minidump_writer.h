// Writes the minidump of a crashed process with the system's dbghelp,
// reading the crash's facts (CrashDumpRecord) out of that process. Besides
// the exception the dump carries the installer's version and, for an
// invalid argument to the C run time, where it was found. Any thread.
#ifndef CRASH_REPORTER_MINIDUMP_WRITER_H_
#define CRASH_REPORTER_MINIDUMP_WRITER_H_

#include <windows.h>

#include <cstdint>

#include "base/files/file_path.h"
#include "base/synchronization/lock.h"
#include "crash_reporter/crash_dump_record.h"

namespace crash_reporter {

// User streams of our dumps.
inline constexpr uint32_t kVersionStreamType = 0x10000;    // "<full version> <unique build>".
inline constexpr uint32_t kAssertionStreamType = 0x10001;  // The AssertionInfo.

// dbghelp is single-threaded, and two clients (or a client and the reporter
// itself) may crash at once: whoever calls dbghelp holds this lock, which
// the functions below take while they write. Never destroyed, so that a dump
// during exit still finds it.
base::Lock& DumpWritingLock();

// Writes a dump of |process| to |path|. A dump larger than |size_limit|
// bytes is written again with less memory in it; one that still does not
// fit, or any failure, leaves no file and returns false.
bool WriteMinidumpFile(HANDLE process, DWORD pid, const CrashDumpRecord& record,
                       const base::FilePath& path, uint64_t size_limit);

// Reads the record from the client |pid| at the addresses it registered
// (|assertion_address| may be 0) and writes its dump as above.
bool WriteDumpForClient(DWORD pid, uint32_t thread_id_address, uint32_t exception_pointers_address,
                        uint32_t assertion_address, const base::FilePath& path,
                        uint64_t size_limit);

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_MINIDUMP_WRITER_H_
