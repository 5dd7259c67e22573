#include "crash_reporter/crash_handler.h"

#include <stdlib.h>

#include <atomic>
#include <string>

#include "base/debug/dump_without_crashing.h"
#include "base/logging.h"
#include "base/win/newer_windows_functions.h"
#include "base/win/scoped_handle.h"
#include "crash_reporter/crash_client_config.h"
#include "crash_reporter/crash_dump_record.h"
#include "crash_reporter/crash_key_store.h"
#include "crash_reporter/crash_pipe_protocol.h"
#include "crash_reporter/pipe_io.h"
#include "crash_reporter/run_time_handlers.h"

// The C run time's own handler for a pure virtual call, which GCC's
// vtables do not reach on their own (below).
extern "C" void __cdecl _purecall(void);

namespace crash_reporter {
namespace {

constexpr DWORD kConnectTimeoutMs = 5000;
constexpr UINT kDumpWithoutCrashingExitCode = 1;
// The bit of the user-mode exception policy that makes the system swallow
// exceptions raised in kernel-to-user callbacks.
constexpr DWORD kSwallowCallbackExceptions = 0x1;

// Everything the crashing side touches, in static storage and filled in
// before any crash. The reporter reads |record| out of this process.
struct CrashClientState {
  HANDLE dump_request = nullptr;
  HANDLE dump_done = nullptr;
  HANDLE reporter_process = nullptr;
  CrashDumpRecord record = {};
  // For the handlers that are called without an exception.
  EXCEPTION_RECORD exception_record = {};
  CONTEXT context = {};
  EXCEPTION_POINTERS exception_pointers = {};
};
CrashClientState g_client;
std::atomic<bool> g_installed{false};
// Taken by the first thread that crashes; later ones never report.
std::atomic<LONG> g_crash_claimed{0};

uint32_t AddressOf(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

HANDLE HandleFrom(uint32_t value) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
}

// Lets the first crashing thread through; every later one (another thread
// crashing meanwhile) sleeps for good, so that one dump is taken.
void ClaimCrashOrSleep() {
  LONG expected = 0;
  if (!g_crash_claimed.compare_exchange_strong(expected, 1)) ::Sleep(INFINITE);
}

// Asks the reporter for the dump and waits until it is written, the reporter
// is gone, or the wait times out.
void RequestDump(EXCEPTION_POINTERS* pointers) {
  g_client.record.thread_id = ::GetCurrentThreadId();
  g_client.record.exception_pointers = AddressOf(pointers);
  ::SetEvent(g_client.dump_request);
  const HANDLE waits[] = {g_client.dump_done, g_client.reporter_process};
  ::WaitForMultipleObjects(std::size(waits), waits, FALSE, kDumpWaitTimeoutMs);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  ClaimCrashOrSleep();
  RequestDump(pointers);
  return EXCEPTION_EXECUTE_HANDLER;
}

// The invalid-parameter and pure-call handlers, and a dump asked for by code,
// have no exception of their own: they describe the place they were called
// from as one, and end the process with |exit_code| once the dump is
// written.
[[noreturn]] void ReportWithoutException(uint32_t code, uint32_t assertion_type, UINT exit_code) {
  ::RtlCaptureContext(&g_client.context);
  g_client.exception_record.ExceptionCode = code;
  g_client.exception_record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  g_client.exception_record.ExceptionAddress = reinterpret_cast<void*>(g_client.context.Eip);
  g_client.exception_pointers.ExceptionRecord = &g_client.exception_record;
  g_client.exception_pointers.ContextRecord = &g_client.context;
  g_client.record.assertion.type = assertion_type;
  RequestDump(&g_client.exception_pointers);
  ::TerminateProcess(::GetCurrentProcess(), exit_code);
  __builtin_unreachable();
}

void __cdecl OnInvalidParameter(const wchar_t* expression, const wchar_t* function,
                                const wchar_t* file, unsigned int line, uintptr_t /*reserved*/) {
  ClaimCrashOrSleep();
  AssertionInfo& assertion = g_client.record.assertion;
  CopyAssertionText(expression, assertion.expression);
  CopyAssertionText(function, assertion.function);
  CopyAssertionText(file, assertion.file);
  assertion.line = line;
  ReportWithoutException(kInvalidParameterExceptionCode, kAssertionInvalidParameter,
                         kInvalidParameterExceptionCode);
}

void __cdecl OnPureCall() {
  ClaimCrashOrSleep();
  ReportWithoutException(kPureCallExceptionCode, kAssertionPureCall, kPureCallExceptionCode);
}

// Code that asks for a dump has found that the process cannot go on: after
// the dump it ends, like any other failure that reaches the handler.
void DumpWithoutCrashingAndEnd() {
  ClaimCrashOrSleep();
  ReportWithoutException(kDumpWithoutCrashingExceptionCode, kAssertionNone,
                         kDumpWithoutCrashingExitCode);
}

// Connects to the reporter's pipe, waiting a while for it when busy.
base::win::ScopedFileHandle ConnectToReporter(const std::wstring& pipe_name) {
  const ULONGLONG deadline = base::win::GetTickCount64() + kConnectTimeoutMs;
  for (;;) {
    base::win::ScopedFileHandle pipe(::CreateFileW(
        pipe_name.c_str(), kCrashPipeClientAccess, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (pipe) {
      DWORD mode = PIPE_READMODE_MESSAGE;
      if (!::SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr))
        return base::win::ScopedFileHandle();
      return pipe;
    }
    ULONGLONG now = base::win::GetTickCount64();
    if (::GetLastError() != ERROR_PIPE_BUSY || now >= deadline ||
        !::WaitNamedPipeW(pipe_name.c_str(), static_cast<DWORD>(deadline - now)))
      return base::win::ScopedFileHandle();
  }
}

bool RegisterWithReporter(DWORD reporter_pid, const CrashKeyStore& store) {
  base::win::ScopedFileHandle pipe = ConnectToReporter(CrashReporterPipeName(reporter_pid));
  if (!pipe) return false;
  RegistrationRequest request = {};
  request.tag = kRegisterMessage;
  request.thread_id_address = AddressOf(&g_client.record.thread_id);
  request.exception_pointers_address = AddressOf(&g_client.record.exception_pointers);
  request.assertion_address = AddressOf(&g_client.record.assertion);
  request.crash_keys_address = AddressOf(store.entries().data());
  request.crash_key_count = static_cast<uint32_t>(store.entries().size());
  RegistrationReply reply = {};
  if (!WritePipeMessage(pipe.get(), request, kCrashPipeIoTimeoutMs) ||
      !ReadPipeMessage(pipe.get(), &reply, kCrashPipeIoTimeoutMs) ||
      reply.tag != kRegisteredMessage)
    return false;
  g_client.dump_request = HandleFrom(reply.dump_request_event);
  g_client.dump_done = HandleFrom(reply.dump_done_event);
  g_client.reporter_process = HandleFrom(reply.reporter_process);
  Acknowledgement acknowledgement = {kAcknowledgeMessage};
  return WritePipeMessage(pipe.get(), acknowledgement, kCrashPipeIoTimeoutMs);
}

}  // namespace

void DisableCallbackExceptionFilter() {
  using GetPolicy = BOOL(WINAPI*)(LPDWORD);
  using SetPolicy = BOOL(WINAPI*)(DWORD);
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (!kernel32) return;
  auto get_policy =
      reinterpret_cast<GetPolicy>(::GetProcAddress(kernel32, "GetProcessUserModeExceptionPolicy"));
  auto set_policy =
      reinterpret_cast<SetPolicy>(::GetProcAddress(kernel32, "SetProcessUserModeExceptionPolicy"));
  DWORD policy = 0;
  if (get_policy && set_policy && get_policy(&policy))
    set_policy(policy & ~kSwallowCallbackExceptions);
}

void InstallCrashHandler() {
  const uint32_t reporter_pid = CrashClientConfig::GetInstance().crash_reporter_pid();
  if (reporter_pid == 0 || g_installed.load()) return;
  const CrashKeyStore& store = CrashKeyStore::GetInstance();
  if (!RegisterWithReporter(reporter_pid, store)) {
    LOG(WARNING) << "Cannot reach the crash reporter " << reporter_pid
                 << "; running without crash handling";
    return;
  }
  ::SetUnhandledExceptionFilter(&OnUnhandledException);
  SetRunTimeInvalidParameterHandler(&OnInvalidParameter);
  SetRunTimePureCallHandler(&OnPureCall);
  base::debug::SetDumpWithoutCrashingFunction(&DumpWithoutCrashingAndEnd);
  g_installed.store(true);
}

bool IsCrashHandlerInstalled() { return g_installed.load(); }

}  // namespace crash_reporter

// GCC fills the slots of pure virtual functions with this function, which
// the static C++ library of this toolchain leaves undefined (a pure call
// would jump to address 0). It goes to the pure-call handler registered with
// the C run time, whoever registered it (the crash client here, or the
// crash reporter's own guard), else to the run time's default, which reports
// the call and ends the process. Reading the registration swaps it out and
// back: no lock, no allocation.
extern "C" void __cxa_pure_virtual() {
  _purecall_handler handler = _set_purecall_handler(nullptr);
  _set_purecall_handler(handler);
  if (handler) handler();
  _purecall();
  ::abort();
}
