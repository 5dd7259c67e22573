/*
 * Turns a crash of this process into a record in g_state and a second process that reads it.
 * PrepareSelfCrashReport fills g_state in advance; the installed handlers then let one thread
 * through, record the crash and call LaunchSelfCrashReport, which holds the process alive while
 * the other instance reads its memory. Handlers may be installed before or after preparing, as
 * they test the prepared flag and without it end the crash unreported. The remaining functions
 * keep the time of the last report in the registry and decide from it whether another is due.
 */
#include "crash_reporter/self_crash_guard.h"

#include <windows.h>

#include <stdlib.h>

#include <atomic>
#include <cwchar>
#include <string>

#include "base/win/registry.h"
#include "base/win/scoped_handle.h"
#include "crash_reporter/crash_dump_record.h"
#include "crash_reporter/run_time_handlers.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/service/product_names.h"

namespace crash_reporter {
namespace {

constexpr DWORD kMaxModulePath = MAX_PATH;
// The program path and the two switches with their decimal values.
constexpr size_t kCommandLineCapacity = kMaxModulePath + 128;
// A FILETIME counts 100-nanosecond units, so a day is 86,400 s times 10,000,000.
constexpr int64_t kFileTimeUnitsPerDay = 864'000'000'000;

// Everything a crash needs, made before it. Plain data that is never
// destroyed, so that a crash during exit still finds it whole, and whose
// record lies at the address given to the reporting instance.
struct SelfGuardState {
  CrashDumpRecord record;
  // The reporter is started by this full path, never looked for by name.
  wchar_t program[kMaxModulePath];
  // A writable array rather than a constant string, because CreateProcessW may modify the command
  // line passed to it.
  wchar_t command_line[kCommandLineCapacity];
  HANDLE event;
  bool prepared;
  bool handlers_installed;
};
// Static storage starts out zeroed, so a crash before any preparation finds prepared false.
SelfGuardState g_state;
// Goes from 0 to 1 at the first crash and is not set back.
std::atomic<LONG> g_in_handler{0};

// Only the first crashing thread reports; any other waits here for the
// process to end.
void EnterHandlerOrSuspend() {
  LONG expected = 0;
  if (!g_in_handler.compare_exchange_strong(expected, 1)) {
    // The loop suspends the thread again should something resume it.
    for (;;) ::SuspendThread(::GetCurrentThread());
  }
}

// The reporting instance follows these pointers in this process's memory, so what they point to
// must stay in place until LaunchSelfCrashReport returns.
void RecordCrash(AssertionType type, EXCEPTION_POINTERS* pointers) {
  g_state.record.thread_id = ::GetCurrentThreadId();
  // The cast loses nothing: the use of Eip below ties this code to 32-bit x86, where a pointer
  // fits in 32 bits.
  g_state.record.exception_pointers = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointers));
  g_state.record.assertion.type = type;
}

// The C run time's failures raise no exception, so one is made up on this
// stack to give the dump a context and a code.
[[noreturn]] void ReportRunTimeFailure(DWORD code, AssertionType type, const wchar_t* expression,
                                       const wchar_t* function, const wchar_t* file,
                                       unsigned int line) {
  if (g_state.prepared) {
    // The context, the exception record and the pointers to them are locals; they stay readable
    // because this function does not return and launches the report from its own frame.
    CONTEXT context = {};
    ::RtlCaptureContext(&context);
    EXCEPTION_RECORD exception = {};
    exception.ExceptionCode = code;
    exception.ExceptionAddress = reinterpret_cast<void*>(context.Eip);
    EXCEPTION_POINTERS pointers = {&exception, &context};
    RecordCrash(type, &pointers);
    CopyAssertionText(expression, g_state.record.assertion.expression);
    CopyAssertionText(function, g_state.record.assertion.function);
    CopyAssertionText(file, g_state.record.assertion.file);
    g_state.record.assertion.line = line;
    // Comes last, since the new process may read the record as soon as it runs.
    LaunchSelfCrashReport();
  }
  ::TerminateProcess(::GetCurrentProcess(), code);
  // Keeps the promise of [[noreturn]], so that control cannot go back into the code that failed.
  for (;;) ::Sleep(INFINITE);
}

LONG WINAPI SelfExceptionFilter(EXCEPTION_POINTERS* pointers) {
  EnterHandlerOrSuspend();
  if (g_state.prepared) {
    RecordCrash(kAssertionNone, pointers);
    LaunchSelfCrashReport();
  }
  // Ends the process without the system's own error dialog, whether or not a report was started.
  return EXCEPTION_EXECUTE_HANDLER;
}

void __cdecl SelfInvalidParameterHandler(const wchar_t* expression, const wchar_t* function,
                                         const wchar_t* file, unsigned int line, uintptr_t) {
  EnterHandlerOrSuspend();
  ReportRunTimeFailure(kInvalidParameterExceptionCode, kAssertionInvalidParameter, expression,
                       function, file, line);
}

void __cdecl SelfPureCallHandler() {
  EnterHandlerOrSuspend();
  ReportRunTimeFailure(kPureCallExceptionCode, kAssertionPureCall, nullptr, nullptr, nullptr, 0);
}

// Creates the key when it is missing and otherwise opens it. A failure shows only in Valid(),
// which callers must test.
base::win::RegKey OpenProductKey() {
  base::win::RegKey key;
  key.Create(HKEY_CURRENT_USER, installer::GetProductRegistryKey().c_str(),
             KEY_SET_VALUE | KEY_QUERY_VALUE);
  return key;
}

bool WriteLastSelfReportTime(base::win::RegKey& key, uint64_t file_time) {
  return key.WriteValue(kLastSelfReportValueName, &file_time, sizeof(file_time), REG_QWORD) ==
         ERROR_SUCCESS;
}

// The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1
// and low 5 give 4294967301.
uint64_t FileTimeValue(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

void InstallSelfCrashHandlers() {
  if (g_state.handlers_installed) return;
  g_state.handlers_installed = true;
  ::SetUnhandledExceptionFilter(&SelfExceptionFilter);
  SetRunTimeInvalidParameterHandler(&SelfInvalidParameterHandler);
  SetRunTimePureCallHandler(&SelfPureCallHandler);
}

base::CommandLine MakeSelfReportCommandLine(const base::FilePath& program, uintptr_t record_address,
                                            uint32_t pid) {
  base::CommandLine command_line(program);
  command_line.AppendSwitchASCII(installer::switches::kCrashReporterExceptionInfo,
                                 std::to_string(record_address));
  command_line.AppendSwitchASCII(installer::switches::kCrashReporterParentId, std::to_string(pid));
  return command_line;
}

std::wstring SelfReportEventName(uint32_t pid) {
  return kSelfReportEventPrefix + std::to_wstring(pid);
}

// Works in locals and copies to g_state only once every step has succeeded; on an early return the
// scoped handle closes the event.
void PrepareSelfCrashReport() {
  if (g_state.prepared) return;
  wchar_t program[kMaxModulePath];
  DWORD length = ::GetModuleFileNameW(nullptr, program, kMaxModulePath);
  // A path that does not fit is cut off and the buffer size returned, so a length of
  // kMaxModulePath means a truncated path.
  if (length == 0 || length >= kMaxModulePath) return;

  const DWORD pid = ::GetCurrentProcessId();
  // Starts unset, so the crashed process waits until the reporting instance opens the event by
  // name and sets it.
  base::win::ScopedHandle event(::CreateEventW(nullptr, /*bManualReset=*/TRUE,
                                               /*bInitialState=*/FALSE,
                                               SelfReportEventName(pid).c_str()));
  if (!event) return;
  const std::wstring command_line =
      MakeSelfReportCommandLine(base::FilePath(std::wstring(program, length)),
                                reinterpret_cast<uintptr_t>(&g_state.record), pid)
          .GetCommandLineString();
  // A size equal to the capacity is refused too, because the terminator copied below needs one
  // more place.
  if (command_line.size() >= kCommandLineCapacity) return;
  std::wmemcpy(g_state.command_line, command_line.c_str(), command_line.size() + 1);
  std::wmemcpy(g_state.program, program, length + 1);
  g_state.event = event.release();  // Kept for the life of the process.
  // Set last: a crash part-way through preparation finds it false and does not launch from
  // half-filled buffers.
  g_state.prepared = true;
}

void LaunchSelfCrashReport() {
  STARTUPINFOW startup_info = {sizeof(startup_info)};
  PROCESS_INFORMATION process_info = {};
  // No handles are inherited; the new process finds this one by the process id on its command line
  // and the event by its name.
  if (!::CreateProcessW(g_state.program, g_state.command_line, nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup_info, &process_info))
    return;
  ::CloseHandle(process_info.hThread);
  ::CloseHandle(process_info.hProcess);
  // Returning lets the process end and its memory go, so the wait gives the reader time, up to
  // kSelfReportWaitMs if the event is not set.
  if (g_state.event)
    ::WaitForSingleObject(g_state.event, kSelfReportWaitMs);
  else
    ::Sleep(kSelfReportWaitMs);
}

bool DaysSinceLastSelfReport(int64_t* days) {
  base::win::RegKey key = OpenProductKey();
  if (!key.Valid()) return false;
  uint64_t stored = 0;
  DWORD size = sizeof(stored);
  DWORD type = REG_NONE;
  LONG result = key.ReadValue(kLastSelfReportValueName, &stored, &size, &type);
  if (result == ERROR_FILE_NOT_FOUND) {
    stored = 0;
    // A stored 0 makes the last report date from 1601, so the first one is due. If even that
    // cannot be written, the result is false and no report is sent.
    if (!WriteLastSelfReportTime(key, stored)) return false;
  } else if (result != ERROR_SUCCESS || size != sizeof(stored)) {
    return false;
  }
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  const uint64_t now_value = FileTimeValue(now);
  // The values are unsigned, so subtracting a later stored time would wrap round to a huge number
  // of days.
  if (now_value < stored) return false;
  *days = static_cast<int64_t>((now_value - stored) / kFileTimeUnitsPerDay);
  return true;
}

void StoreLastSelfReportTime(const SYSTEMTIME& utc_time) {
  FILETIME file_time;
  if (!::SystemTimeToFileTime(&utc_time, &file_time)) return;
  base::win::RegKey key = OpenProductKey();
  if (key.Valid()) WriteLastSelfReportTime(key, FileTimeValue(file_time));
}

bool ShouldSendSelfReport() {
  int64_t days = 0;
  // The days count only when the read succeeded. They are whole days rounded down, so 2 days and
  // 23 hours is 2 and still too soon.
  return DaysSinceLastSelfReport(&days) && days >= kMinDaysBetweenSelfReports;
}

}  // namespace crash_reporter
