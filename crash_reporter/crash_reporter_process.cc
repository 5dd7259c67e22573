/*
 * Runs the two modes of the reporter process. In the serving mode, checks of the command line,
 * paths and settings come first, then Serve opens the pipe, signals the starter and blocks until
 * the shared PendingWorkCounter reports that nothing is left. The watched parent holds one count
 * and each dump in progress another, so neither can be cut off by the other's end. The second mode
 * dumps a crashed reporter from outside, lets it go, and then uploads. Both modes share path
 * resolution, dump naming and the crash counts.
 */
#include "crash_reporter/crash_reporter_process.h"

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/command_line.h"
#include "base/environment.h"
#include "base/files/file_util.h"
#include "base/json/json_file_value_deserializer.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/values.h"
#include "base/win/scoped_handle.h"
#include "crash_reporter/client_info_items.h"
#include "crash_reporter/crash_client_config.h"
#include "crash_reporter/crash_count_store.h"
#include "crash_reporter/crash_key_store.h"
#include "crash_reporter/crash_pipe_protocol.h"
#include "crash_reporter/crash_pipe_security.h"
#include "crash_reporter/crash_pipe_server.h"
#include "crash_reporter/crash_report_upload.h"
#include "crash_reporter/crash_reporter_paths.h"
#include "crash_reporter/minidump_writer.h"
#include "crash_reporter/pending_work_counter.h"
#include "crash_reporter/report_parameters.h"
#include "crash_reporter/self_crash_guard.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/windows/installer/common/installer_switches.h"

namespace crash_reporter {
namespace {

// The crash-count name of a crashed crash reporter.
constexpr char kCrashReporterProcessType[] = "crash_reporter";
// A crashed reporter's dump is kept small: it goes up synchronously.
constexpr uint64_t kSelfDumpSizeLimit = 512000;
constexpr char kReportingEnabledPath[] = "user_experience_metrics.reporting_enabled";
constexpr wchar_t kReporterLogSuffix[] = L"_crashreporter.log";

// Atomic, so dumps requested at the same moment still get different numbers, and so different file
// names.
std::atomic<uint32_t> g_dump_counter{1};

// Keeps the reporter alive while the process that started it runs.
class ClientProcessWatch {
 public:
  ClientProcessWatch() = default;
  ClientProcessWatch(const ClientProcessWatch&) = delete;
  ClientProcessWatch& operator=(const ClientProcessWatch&) = delete;
  ~ClientProcessWatch() {
    Finish();
    // INVALID_HANDLE_VALUE makes the call wait for a running callback, which still uses this
    // object. For that reason the destructor must not run on the callback's own thread.
    if (wait_) ::UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
  }

  bool Start(DWORD pid) {
    process_.reset(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process_) return false;
    // The count is taken before the wait is registered, because the callback may run on another
    // thread at once when the process has already ended.
    PendingWorkCounter::GetInstance().Add();
    active_.store(true);
    if (!::RegisterWaitForSingleObject(&wait_, process_.get(), &OnProcessEnded, this, INFINITE,
                                       WT_EXECUTEONLYONCE)) {
      wait_ = nullptr;
      Finish();
      return false;
    }
    return true;
  }

 private:
  static void CALLBACK OnProcessEnded(void* context, BOOLEAN /*timed_out*/) {
    static_cast<ClientProcessWatch*>(context)->Finish();
  }

  void Finish() {
    // The callback, the destructor and a failed registration can each get here; the exchange lets
    // just one of them release the count.
    if (active_.exchange(false)) PendingWorkCounter::GetInstance().Release();
  }

  // Has to stay open while the wait is registered; the destructor unregisters the wait before the
  // members are destroyed.
  base::win::ScopedHandle process_;
  HANDLE wait_ = nullptr;
  std::atomic<bool> active_{false};
};

// Lives on the stack of Serve; counts is borrowed from there and must outlive the pipe server that
// uses it.
struct DumpContext {
  CrashCountStore* counts;
  base::FilePath dump_directory;
  bool keep_logs;
};

// A decimal number that fits 32 bits, the whole text.
std::optional<uint32_t> ParseUint32Switch(const base::CommandLine& command_line, const char* name) {
  uint64_t value = 0;
  // An absent switch reads as empty text and fails to parse. 4294967296 parses as 64 bits but is
  // above UINT32_MAX, so it is refused rather than cut down to 0.
  if (!base::StringToUint64(command_line.GetSwitchValueASCII(name), &value) || value > UINT32_MAX)
    return std::nullopt;
  return static_cast<uint32_t>(value);
}

bool IsKeepLogsSet() {
  std::string value;
  std::string name = base::ToUpperASCII(branding::GetProductName()) + kCrashKeepLogsVariableSuffix;
  if (!base::Environment::Create()->GetVar(name, &value)) return false;
  std::string lower = base::ToLowerASCII(value);
  return lower == "1" || lower == "yes" || lower == "true";
}

void InitReporterLogging() {
  wchar_t temp[MAX_PATH + 1];
  DWORD length = ::GetTempPathW(std::size(temp), temp);
  logging::LoggingSettings settings;
  // Every reporter of the machine appends to the one file.
  settings.delete_old = false;
  // GetTempPathW returns 0 on failure and the needed size when the buffer is too small, so in both
  // cases temp holds no usable path and no log file is set.
  if (length > 0 && length < std::size(temp)) {
    std::wstring path = temp + base::ToLowerASCII(base::UTF8ToWide(branding::GetProductName())) +
                        kReporterLogSuffix;
    if (path.size() < MAX_PATH + 2) settings.log_file = base::FilePath(path);
  }
  if (!settings.log_file.empty()) logging::BaseInitLoggingImpl(settings);
}

// The client's crash-key table, copied out of its memory; empty when it
// cannot be read.
std::vector<CrashKeyEntry> ReadClientCrashKeys(const CrashClientInfo& client) {
  std::vector<CrashKeyEntry> entries(client.crash_key_count);
  SIZE_T read = 0;
  const size_t size = entries.size() * sizeof(CrashKeyEntry);
  // With no keys there is nothing to read. A short read is dropped too, so the caller gets the
  // whole table or nothing.
  if (entries.empty() ||
      !::ReadProcessMemory(client.process,
                           reinterpret_cast<const void*>(uintptr_t{client.crash_keys_address}),
                           entries.data(), size, &read) ||
      read != size)
    return {};
  return entries;
}

// Holds its own pending count from start to end, so the reporter stays up even if the parent ends
// while the dump is being written. The crash is counted before the dump is tried, and thus also
// when the dump fails.
void OnClientDumpRequested(const DumpContext& context, const CrashClientInfo& client) {
  PendingWorkCounter& pending = PendingWorkCounter::GetInstance();
  pending.Add();
  std::vector<CrashKeyEntry> entries = ReadClientCrashKeys(client);
  tarna::ClientInfoItems items(entries.data(), entries.size());
  std::wstring process_type = items.Get("ptype");
  if (!process_type.empty()) context.counts->Add(base::WideToUTF8(process_type), 1, true);

  base::FilePath path = context.dump_directory.Append(
      CrashDumpFileName(::GetCurrentProcessId(), g_dump_counter.fetch_add(1)));
  LOG(INFO) << "Writing the dump of process " << client.pid << " to " << path;
  if (WriteDumpForClient(client.pid, client.thread_id_address, client.exception_pointers_address,
                         client.assertion_address, path, kClientDumpSizeLimit)) {
    tarna::ParametersMap parameters;
    tarna::CollectParametersForClient(client.process, items, &parameters);
    // The last argument is the reverse of keep_logs: with the variable set, the dump stays on
    // disk.
    QueueCrashReport(path, std::move(parameters), !context.keep_logs);
  } else {
    LOG(ERROR) << "Cannot write the dump of process " << client.pid;
  }
  // Released only after the report is queued; an earlier release could let the counter reach zero
  // and Serve return with the report not yet handed over.
  pending.Release();
}

// Serves until the parent has ended and all work is done. Without the
// parent, its event or the dump directory nothing is served.
void Serve(DWORD parent_pid, const ReporterPaths& paths) {
  // Declared first and so destroyed last. Its count also keeps the pending work above zero while
  // the server starts, before any client has asked for a dump.
  ClientProcessWatch parent;
  if (!parent.Start(parent_pid)) {
    LOG(ERROR) << "Cannot watch the process " << parent_pid;
    return;
  }
  // The starter creates this event before the launch, so failing to open it means that no starter
  // is waiting under that id.
  base::win::ScopedHandle ready(
      ::OpenEventW(EVENT_MODIFY_STATE, FALSE, CrashReporterInitEventName(parent_pid).c_str()));
  if (!ready) {
    LOG(ERROR) << "Process " << parent_pid << " did not start this reporter";
    return;
  }
  if (!::SetCurrentDirectoryW(paths.dump_directory.value().c_str())) return;

  base::win::ScopedLocalAlloc descriptor = MakeCrashPipeSecurityDescriptor();
  if (!descriptor) {
    LOG(ERROR) << "Cannot describe who may open the crash pipe";
    return;
  }
  SECURITY_ATTRIBUTES security = {sizeof(security), descriptor.get(), FALSE};
  CrashCountStore counts(paths.counts_file);
  const DumpContext context{&counts, paths.dump_directory, IsKeepLogsSet()};
  // Declared after context, counts and the descriptor, so it is destroyed before them; its
  // callback holds context by reference.
  CrashPipeServer server(
      CrashReporterPipeName(::GetCurrentProcessId()), &security,
      [&context](const CrashClientInfo& client) { OnClientDumpRequested(context, client); });
  // The event is set only once the server has started, so a starter that sees it can pass on a pid
  // whose pipe is there. On failure the process ends instead, which also wakes the starter.
  if (!server.Start()) return;
  ::SetEvent(ready.get());
  ready.reset();
  LOG(INFO) << "Crash reporter serving process " << parent_pid;
  ::WaitForSingleObject(PendingWorkCounter::GetInstance().done_event(), INFINITE);
  // Reached when the last pending count is released: the parent has ended and no counted work
  // remains.
  LOG(INFO) << "Crash reporter done";
}

// The crashed reporter waits for this before it ends.
void SignalCrashedReporter(uint32_t pid) {
  // CreateEventW opens the event if that name already exists, so this sets the same one the
  // crashed reporter waits on.
  base::win::ScopedHandle event(
      ::CreateEventW(nullptr, TRUE, FALSE, SelfReportEventName(pid).c_str()));
  if (event) ::SetEvent(event.get());
}

// Has to run before SignalCrashedReporter, because the crashed process may end after that and its
// memory would be gone. The address is valid in that process only, hence the copy into a local
// record. Each step depends on the one before, and a short read counts as failure.
bool WriteCrashedReporterDump(uint32_t pid, uint32_t record_address, const base::FilePath& path) {
  base::win::ScopedHandle process(
      ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  CrashDumpRecord record = {};
  SIZE_T read = 0;
  return process &&
         ::ReadProcessMemory(process.get(),
                             reinterpret_cast<const void*>(uintptr_t{record_address}), &record,
                             sizeof(record), &read) &&
         read == sizeof(record) &&
         WriteMinidumpFile(process.get(), pid, record, path, kSelfDumpSizeLimit);
}

}  // namespace

// Each -1 comes before the ready event is set, so the starter learns of it from the end of the
// process and need not wait out its timeout.
int RunCrashReporterServer() {
  PrepareSelfCrashReport();
  const base::CommandLine& command_line = *base::CommandLine::ForCurrentProcess();
  std::optional<uint32_t> parent_pid =
      ParseUint32Switch(command_line, installer::switches::kCrashReporterParentId);
  if (!parent_pid) return -1;
  InitReporterLogging();
  ReporterPaths paths;
  if (!ResolveReporterPaths(command_line, &paths)) return -1;
  // Read once at start-up: a change of the setting does not affect a reporter that is already
  // serving.
  if (!ReadReportingSwitch(paths.local_state_file)) {
    LOG(INFO) << "Crash reporting is switched off";
    return -1;
  }
  ResolveUploadUrl();
  // Serve ends by waiting on this event, so without it there would be no way to tell when the work
  // is done.
  if (!PendingWorkCounter::GetInstance().has_event()) return -1;
  Serve(*parent_pid, paths);
  return 0;
}

// Here the parent id names the crashed reporter, not an installer process. Once that id is known,
// each way out signals it, since it waits for that before it ends. Dump and parameters are taken
// while it is still there; the upload comes after the signal, so it does not wait for the network.
void ReportCrashReporterCrash() {
  const base::CommandLine& command_line = *base::CommandLine::ForCurrentProcess();
  std::optional<uint32_t> parent_pid =
      ParseUint32Switch(command_line, installer::switches::kCrashReporterParentId);
  if (!parent_pid) return;
  std::optional<uint32_t> record_address =
      ParseUint32Switch(command_line, installer::switches::kCrashReporterExceptionInfo);
  if (!record_address || !ShouldSendSelfReport()) {
    SignalCrashedReporter(*parent_pid);
    return;
  }
  ReporterPaths paths;
  // The result can be ignored: only counts_file is used here, and the dump goes to the temporary
  // folder.
  ResolveReporterPaths(command_line, &paths);
  CrashCountStore counts(paths.counts_file);
  counts.Add(kCrashReporterProcessType, 1, true);

  base::FilePath path;
  base::GetTempDir(&path);
  path = path.Append(CrashDumpFileName(::GetCurrentProcessId(), g_dump_counter.fetch_add(1)));
  if (!WriteCrashedReporterDump(*parent_pid, *record_address, path)) {
    SignalCrashedReporter(*parent_pid);
    return;
  }
  tarna::ParametersMap parameters = CollectSelfReportParameters(*parent_pid);
  SignalCrashedReporter(*parent_pid);
  ResolveUploadUrl();
  // The time is stored only after a successful upload, so a failed one is not recorded as sent.
  // The dump file is deleted in both cases.
  if (UploadCrashReportNow(path, std::move(parameters), /*gzip=*/false)) {
    SYSTEMTIME now;
    ::GetSystemTime(&now);
    StoreLastSelfReportTime(now);
  }
  base::DeleteFile(path);
}

// The provider must be registered and the switch applied before the lookups. The switch is
// optional: without a user-data folder the two file paths stay empty and the result depends on the
// dump directory alone.
bool ResolveReporterPaths(const base::CommandLine& command_line, ReporterPaths* paths) {
  RegisterCrashReporterPathProvider();
  ApplyUserDataDirSwitch(command_line);
  base::PathService::Get(FILE_CRASH_COUNTS, &paths->counts_file);
  base::PathService::Get(FILE_LOCAL_STATE, &paths->local_state_file);
  std::string log_dir;
  if (base::Environment::Create()->GetVar(kCrashLogDirVariable, &log_dir) && !log_dir.empty()) {
    base::FilePath directory = base::FilePath::FromUTF8Unsafe(log_dir);
    if (base::CreateDirectory(directory)) paths->dump_directory = directory;
  }
  return !paths->dump_directory.empty() || base::GetTempDir(&paths->dump_directory);
}

// Only a readable file with a boolean false at the path turns reporting off. Broken JSON, a list
// at the top or the text "no" all leave it on.
bool ReadReportingSwitch(const base::FilePath& local_state_file) {
  if (local_state_file.empty()) return true;
  std::optional<base::Value> state =
      base::JSONFileValueDeserializer(local_state_file).Deserialize(nullptr, nullptr);
  if (!state || !state->is_dict()) return true;
  // FindPath splits the name at the dot, so it looks up reporting_enabled inside the
  // user_experience_metrics dictionary.
  const base::Value* enabled = state->GetIfDict()->FindPath(kReportingEnabledPath);
  return !enabled || !enabled->is_bool() || enabled->GetBool();
}

// The pid keeps reporters that share a folder apart, the counter keeps the dumps of one reporter
// apart. Reporter 272 names its first dump tarna-crashlog-272-1.dmp.
std::wstring CrashDumpFileName(DWORD reporter_pid, uint32_t counter) {
  return base::ToLowerASCII(base::UTF8ToWide(branding::GetProductName())) + L"-crashlog-" +
         std::to_wstring(reporter_pid) + L"-" + std::to_wstring(counter) + L".dmp";
}

}  // namespace crash_reporter
