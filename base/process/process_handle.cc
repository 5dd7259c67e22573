/*
 * Looks up process ids through the Windows API, with kNullProcessId as the answer when a lookup
 * fails.
 */
#include "base/process/process_handle.h"

#include <tlhelp32.h>

#include "base/win/scoped_handle.h"

namespace base {

ProcessId GetCurrentProcId() { return ::GetCurrentProcessId(); }

ProcessId GetProcId(HANDLE process) { return ::GetProcessId(process); }

// Searches a snapshot of all processes for the child's own entry. The parent may have ended since,
// and Windows may have given its id to another process.
ProcessId GetParentProcessId(HANDLE process) {
  ProcessId child = GetProcId(process);
  if (child == kNullProcessId) return kNullProcessId;
  win::ScopedFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.is_valid()) return kNullProcessId;
  PROCESSENTRY32W entry = {sizeof(entry)};
  for (BOOL ok = ::Process32FirstW(snapshot.get(), &entry); ok;
       ok = ::Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == child) return entry.th32ParentProcessID;
  }
  return kNullProcessId;
}

}  // namespace base
