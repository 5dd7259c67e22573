#include "base/process/launch.h"

#include <algorithm>
#include <atomic>

#include "base/logging.h"
#include "base/rand_util.h"
#include "base/strings/stringprintf.h"
#include "base/win/newer_windows_functions.h"
#include "base/win/scoped_handle.h"

namespace base {
namespace {

constexpr DWORD kPipeBufferSize = 4096;
// What GetAppOutput keeps of a child's output: a version answer is a line,
// and a child that floods the pipe must not exhaust this process's memory.
constexpr size_t kMaxAppOutput = 1 << 20;

// The attribute list that names the only handles a child may inherit.
class InheritList {
 public:
  bool Initialize(const std::vector<HANDLE>& handles) {
    handles_ = handles;
    SIZE_T size = 0;
    win::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (!win::InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
    list_.reset(list);
    return win::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                          handles_.data(), handles_.size() * sizeof(HANDLE),
                                          nullptr, nullptr) != 0;
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_.get(); }

 private:
  std::vector<HANDLE> handles_;  // Must outlive the list that points at it.
  std::vector<char> buffer_;
  win::ScopedProcThreadAttributeList list_;
};

std::vector<HANDLE> HandlesToInherit(const LaunchOptions& options) {
  std::vector<HANDLE> handles = options.handles_to_inherit;
  for (HANDLE std_handle : {options.stdin_handle, options.stdout_handle, options.stderr_handle}) {
    if (std_handle && std_handle != INVALID_HANDLE_VALUE) handles.push_back(std_handle);
  }
  // The attribute refuses a handle named twice.
  std::sort(handles.begin(), handles.end());
  handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
  return handles;
}

// What a child gets for each standard handle it is not given: its input is
// empty and what it prints goes nowhere. Invalid when NUL cannot be opened;
// the child then has no standard handles at all.
win::ScopedFileHandle OpenNullDevice() {
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  return win::ScopedFileHandle(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                             OPEN_EXISTING, 0, nullptr));
}

// The server end of a pipe that is read with a time limit, and the client
// end that the child writes to. An anonymous pipe cannot be read with a
// time-out, so this is a named pipe with a name nobody can guess.
bool CreateOutputPipe(win::ScopedFileHandle* read_end, win::ScopedFileHandle* write_end) {
  static std::atomic<unsigned> counter{0};
  std::wstring name =
      StringPrintf(L"\\\\.\\pipe\\output.%lu.%u.%016llx", ::GetCurrentProcessId(),
                   counter.fetch_add(1), static_cast<unsigned long long>(RandUint64()));
  read_end->reset(::CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
      kPipeBufferSize, kPipeBufferSize, 0, nullptr));
  if (!read_end->is_valid()) return false;
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  write_end->reset(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  return write_end->is_valid();
}

// Reads until the writers close the pipe or |deadline| passes. True on the
// end of the data; false on time-out or failure.
bool ReadUntilClosed(HANDLE pipe, TimeTicks deadline, std::string* output) {
  win::ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event.is_valid()) return false;
  char buffer[kPipeBufferSize];
  for (;;) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event.get();
    DWORD read = 0;
    if (!::ReadFile(pipe, buffer, sizeof(buffer), &read, &overlapped)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE) return true;
      if (error != ERROR_IO_PENDING) return false;
      auto left = std::chrono::duration_cast<TimeDelta>(deadline - TimeTicksNow());
      DWORD wait = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
      if (::WaitForSingleObject(event.get(), wait) != WAIT_OBJECT_0) {
        ::CancelIo(pipe);
        // The cancelled read still owns |buffer| until it is done.
        ::GetOverlappedResult(pipe, &overlapped, &read, TRUE);
        return false;
      }
      if (!::GetOverlappedResult(pipe, &overlapped, &read, FALSE))
        return ::GetLastError() == ERROR_BROKEN_PIPE;
    }
    size_t room = kMaxAppOutput - std::min(kMaxAppOutput, output->size());
    output->append(buffer, std::min<size_t>(read, room));
  }
}

}  // namespace

Process LaunchProcess(const CommandLine& command_line, const LaunchOptions& given_options) {
  // CreateProcessW looks for a program named without its folder in this
  // program's folder and the current one first: a download folder, where
  // anyone may have left a program of that name. The program is named
  // explicitly, by its full path, so that nothing is looked for.
  const FilePath program = command_line.GetProgram();
  const std::wstring text = command_line.GetCommandLineString();
  if (!program.IsAbsolute()) {
    LOG(WARNING) << "Not starting " << text << ": the program is not named by its full path.";
    ::SetLastError(ERROR_BAD_PATHNAME);
    return Process();
  }
  LaunchOptions options = given_options;
  const win::ScopedFileHandle null_device = OpenNullDevice();
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof(startup);
  DWORD flags = options.creation_flags | CREATE_UNICODE_ENVIRONMENT;
  if (options.start_hidden) {
    startup.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    flags |= CREATE_NO_WINDOW;
  }
  // A child never shares this process's own standard handles: what it
  // prints would end up in this process's output (a probe's version answer
  // in the installer's), and it could take input meant for this process.
  for (HANDLE* std_handle :
       {&options.stdin_handle, &options.stdout_handle, &options.stderr_handle}) {
    if (!*std_handle) *std_handle = null_device.get();
  }
  startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = options.stdin_handle;
  startup.StartupInfo.hStdOutput = options.stdout_handle;
  startup.StartupInfo.hStdError = options.stderr_handle;
  std::vector<HANDLE> inherited = HandlesToInherit(options);
  InheritList inherit_list;
  if (!inherited.empty()) {
    if (!inherit_list.Initialize(inherited)) return Process();
    startup.lpAttributeList = inherit_list.get();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }

  // CreateProcessW may write into the command line, so it gets a copy.
  std::wstring writable_command_line = text;
  const wchar_t* current_directory =
      options.current_directory.empty() ? nullptr : options.current_directory.value().c_str();
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(program.value().c_str(), writable_command_line.data(), nullptr, nullptr,
                        /*bInheritHandles=*/!inherited.empty(), flags, nullptr, current_directory,
                        &startup.StartupInfo, &info)) {
    // Logging leaves the last error as it is, for the caller to read.
    PLOG(WARNING) << "Cannot start " << text;
    return Process();
  }
  win::ScopedHandle thread(info.hThread);
  Process process(info.hProcess);
  if (options.wait) process.WaitForExit(nullptr);
  return process;
}

bool GetAppOutputWithExitCode(const CommandLine& command_line, std::string* output, int* exit_code,
                              TimeDelta timeout) {
  output->clear();
  TimeTicks deadline = DeadlineAfter(timeout);
  win::ScopedFileHandle read_end, write_end;
  if (!CreateOutputPipe(&read_end, &write_end)) return false;

  LaunchOptions options;
  options.start_hidden = true;
  options.stdout_handle = write_end.get();
  Process process = LaunchProcess(command_line, options);
  // Only the child may hold the writing end now, so that its end closes the pipe.
  write_end.reset();
  if (!process.IsValid()) return false;

  bool read_all = ReadUntilClosed(read_end.get(), deadline, output);
  auto left = std::chrono::duration_cast<TimeDelta>(deadline - TimeTicksNow());
  if (read_all && process.WaitForExitWithTimeout(std::max(left, TimeDelta(0)), exit_code))
    return true;
  LOG(WARNING) << "Stopping " << command_line.GetProgram() << ": no answer within "
               << timeout.count() << " ms.";
  process.Terminate(/*exit_code=*/1, /*wait=*/true);
  return false;
}

bool GetAppOutput(const CommandLine& command_line, std::string* output, TimeDelta timeout) {
  int exit_code = -1;
  return GetAppOutputWithExitCode(command_line, output, &exit_code, timeout) && exit_code == 0;
}

}  // namespace base
