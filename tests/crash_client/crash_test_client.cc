// A crash client for the end-to-end tests of crash reporting, built only
// with the tests. Two modes:
//
//   crash_test_client.exe client REPORTER FAULT [REPORTER SWITCH...]
//     starts REPORTER (the installer's program) as this process's crash
//     reporter, registers with it as the installer does, and then crashes
//     with FAULT: access-violation, invalid-parameter or pure-call; or, with
//     dump-without-crashing, asks for a dump without an exception.
//   crash_test_client.exe inject PID
//     makes process PID fault from outside: a thread started in it reads
//     the text at an address where nothing is mapped (with ntdll's strlen,
//     which lies at the same address in every process).
#include <windows.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/command_line.h"
#include "base/debug/dump_without_crashing.h"
#include "base/files/file_path.h"
#include "base/strings/string_number_conversions.h"
#include "crash_reporter/crash_client_config.h"
#include "crash_reporter/crash_handler.h"
#include "crash_reporter/crash_reporter_launcher.h"
#include "crash_reporter/installer_crash_keys.h"

namespace {

constexpr int kSurvivedFault = 9;
constexpr DWORD kInjectedThreadWaitMs = 30000;
// Nothing is mapped this low in any process.
constexpr uintptr_t kUnmappedAddress = 0x10;

// Calls a pure virtual function the one way C++ allows: from the
// constructor of the abstract class, through its vtable.
struct Abstract {
  Abstract() {
    Abstract* volatile self = this;
    self->Run();
  }
  virtual ~Abstract() = default;
  virtual void Run() = 0;
};
struct Concrete : Abstract {
  void Run() override {}
};

void AccessViolation() {
  // Through a volatile pointer, so that the compiler neither sees the
  // address nor drops the write.
  volatile uintptr_t address = kUnmappedAddress;
  *reinterpret_cast<volatile int*>(address) = 1;
}

// What a checked function of the C run time does with a bad argument: it
// calls the handler registered with it.
void InvalidParameter() {
  _invalid_parameter_handler handler = _get_invalid_parameter_handler();
  if (handler) handler(L"buffer != nullptr", L"CopyName", L"crash_test_client.cc", 42, 0);
}

void PureCall() { Concrete concrete; }

int RunClient(const std::vector<std::wstring>& args) {
  if (args.size() < 4) return 2;
  // The reporter's switches are read as switches, as in its own argv.
  std::vector<std::wstring> reporter_argv = {args[2]};
  reporter_argv.insert(reporter_argv.end(), args.begin() + 4, args.end());
  uint32_t reporter_pid = crash_reporter::LaunchCrashReporter(base::CommandLine(reporter_argv));
  if (reporter_pid == 0) return 3;
  crash_reporter::CrashClientConfig::GetInstance().set_crash_reporter_pid(reporter_pid);
  crash_reporter::InstallCrashHandler();
  if (!crash_reporter::IsCrashHandlerInstalled()) return 4;
  crash_reporter::SetInstallerCrashKeys();
  std::printf("reporter %u\n", reporter_pid);
  std::fflush(stdout);

  const std::wstring& fault = args[3];
  if (fault == L"access-violation") AccessViolation();
  if (fault == L"invalid-parameter") InvalidParameter();
  if (fault == L"pure-call") PureCall();
  if (fault == L"dump-without-crashing") base::debug::DumpWithoutCrashing();
  // The fault did not end the process.
  return kSurvivedFault;
}

int Inject(const std::vector<std::wstring>& args) {
  unsigned pid = 0;
  if (args.size() != 3 || !base::StringToUint(args[2], &pid)) return 2;
  HANDLE process = ::OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                     PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ,
                                 FALSE, pid);
  if (!process) return 3;
  // It faults before it could return, so its calling convention does not
  // matter.
  FARPROC read_text = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "strlen");
  if (!read_text) return 5;
  HANDLE thread =
      ::CreateRemoteThread(process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(read_text),
                           reinterpret_cast<void*>(kUnmappedAddress), 0, nullptr);
  if (!thread) return 4;
  // Stays until the thread has ended (with its process): Wine refuses others
  // access to a thread whose creator has gone, and the crash reporter opens
  // the crashed thread to dump it.
  ::WaitForSingleObject(thread, kInjectedThreadWaitMs);
  ::CloseHandle(thread);
  ::CloseHandle(process);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  base::CommandLine::Init();
  std::vector<std::wstring> args(argv, argv + argc);
  if (args.size() >= 2 && args[1] == L"client") return RunClient(args);
  if (args.size() >= 2 && args[1] == L"inject") return Inject(args);
  return 2;
}
