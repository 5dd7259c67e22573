#include "crash_reporter/crash_pipe_server.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/logging.h"
#include "base/win/newer_windows_functions.h"
#include "crash_reporter/crash_key_store.h"
#include "crash_reporter/pipe_io.h"

namespace crash_reporter {
namespace {

constexpr DWORD kPipeBufferSize = 512;
// A connection that fails in a way the pipe cannot recover from is retried
// after this pause rather than in a busy loop.
constexpr DWORD kAcceptRetryDelayMs = 100;
constexpr DWORD kClientAccess =
    PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE | SYNCHRONIZE;

// Handles that the reporter placed in a client's process. Unless released,
// they are closed there again: a client that never acknowledged its reply
// must not keep them.
class RemoteHandles {
 public:
  explicit RemoteHandles(HANDLE process) : process_(process) {}
  RemoteHandles(const RemoteHandles&) = delete;
  RemoteHandles& operator=(const RemoteHandles&) = delete;
  ~RemoteHandles() {
    for (HANDLE handle : handles_) {
      ::DuplicateHandle(process_, handle, nullptr, nullptr, 0, FALSE, DUPLICATE_CLOSE_SOURCE);
    }
  }

  // |source| duplicated into the client with |access|; 0 on failure.
  uint32_t Add(HANDLE source, DWORD access) {
    HANDLE remote = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), source, process_, &remote, access, FALSE, 0))
      return 0;
    handles_.push_back(remote);
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(remote));
  }
  void Release() { handles_.clear(); }

 private:
  const HANDLE process_;
  std::vector<HANDLE> handles_;
};

}  // namespace

// One registered client: the waits on its dump-request event and on its
// end. Destruction waits for a dump callback that is running.
class CrashPipeServer::Client {
 public:
  Client(CrashPipeServer* server, CrashClientInfo info, base::win::ScopedHandle process,
         base::win::ScopedHandle dump_request, base::win::ScopedHandle dump_done)
      : server_(server),
        info_(info),
        process_(std::move(process)),
        dump_request_(std::move(dump_request)),
        dump_done_(std::move(dump_done)) {
    info_.process = process_.get();
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() {
    if (dump_wait_) ::UnregisterWaitEx(dump_wait_, INVALID_HANDLE_VALUE);
    if (end_wait_) ::UnregisterWaitEx(end_wait_, INVALID_HANDLE_VALUE);
  }

  bool StartWatching() {
    return ::RegisterWaitForSingleObject(&dump_wait_, dump_request_.get(), &OnDumpRequested, this,
                                         INFINITE, WT_EXECUTELONGFUNCTION) &&
           ::RegisterWaitForSingleObject(&end_wait_, process_.get(), &OnProcessEnded, this,
                                         INFINITE, WT_EXECUTEONLYONCE);
  }

  DWORD pid() const { return info_.pid; }
  bool ended() const { return ended_.load(); }

 private:
  static void CALLBACK OnDumpRequested(void* context, BOOLEAN /*timed_out*/) {
    auto* client = static_cast<Client*>(context);
    client->server_->on_dump_(client->info_);
    ::SetEvent(client->dump_done_.get());
  }

  // Only marks the client: the accept thread forgets it, since a wait's own
  // callback cannot wait for the end of the other wait's.
  static void CALLBACK OnProcessEnded(void* context, BOOLEAN /*timed_out*/) {
    auto* client = static_cast<Client*>(context);
    client->ended_.store(true);
    ::SetEvent(client->server_->client_ended_event_.get());
  }

  CrashPipeServer* const server_;
  CrashClientInfo info_;
  base::win::ScopedHandle process_;
  base::win::ScopedHandle dump_request_;
  base::win::ScopedHandle dump_done_;
  HANDLE dump_wait_ = nullptr;
  HANDLE end_wait_ = nullptr;
  std::atomic<bool> ended_{false};
};

CrashPipeServer::CrashPipeServer(std::wstring pipe_name, SECURITY_ATTRIBUTES* security,
                                 DumpCallback on_dump)
    : pipe_name_(std::move(pipe_name)), security_(security), on_dump_(std::move(on_dump)) {}

CrashPipeServer::~CrashPipeServer() {
  if (stop_event_) ::SetEvent(stop_event_.get());
  for (Instance& instance : instances_) {
    if (instance.thread.joinable()) instance.thread.join();
  }
  clients_.clear();
}

bool CrashPipeServer::Start() {
  stop_event_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  client_ended_event_.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!stop_event_ || !client_ended_event_) return false;
  // Every instance is made before any is served: the first-instance flag
  // refuses a pipe that someone else created under our name, and once all
  // kPipeInstances exist nobody can add one of their own.
  instances_.resize(kPipeInstances);
  for (size_t i = 0; i < instances_.size(); ++i) {
    Instance& instance = instances_[i];
    instance.connect_event.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    instance.pipe.reset(::CreateNamedPipeW(
        pipe_name_.c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (i == 0 ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        kPipeInstances, kPipeBufferSize, kPipeBufferSize, 0, security_));
    if (!instance.pipe || !instance.connect_event) {
      PLOG(ERROR) << "Cannot create the crash pipe";
      instances_.clear();
      return false;
    }
  }
  for (Instance& instance : instances_)
    instance.thread = std::thread(&CrashPipeServer::AcceptLoop, this, &instance);
  return true;
}

void CrashPipeServer::AcceptLoop(Instance* instance) {
  while (WaitForConnection(instance)) {
    ServeConnection(instance->pipe.get());
    ::DisconnectNamedPipe(instance->pipe.get());
  }
}

bool CrashPipeServer::WaitForConnection(Instance* instance) {
  const HANDLE pipe = instance->pipe.get();
  for (;;) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = instance->connect_event.get();
    ::ResetEvent(overlapped.hEvent);
    if (::ConnectNamedPipe(pipe, &overlapped) || ::GetLastError() == ERROR_PIPE_CONNECTED)
      return true;
    if (::GetLastError() != ERROR_IO_PENDING) {
      // A client that left before we saw it; the instance must be
      // disconnected before it can be connected again.
      ::DisconnectNamedPipe(pipe);
      if (::WaitForSingleObject(stop_event_.get(), kAcceptRetryDelayMs) == WAIT_OBJECT_0)
        return false;
      continue;
    }
    const HANDLE waits[] = {stop_event_.get(), overlapped.hEvent, client_ended_event_.get()};
    for (;;) {
      DWORD signalled = ::WaitForMultipleObjects(std::size(waits), waits, FALSE, INFINITE);
      if (signalled == WAIT_OBJECT_0 + 1) break;
      if (signalled == WAIT_OBJECT_0 + 2) {
        ForgetEndedClients();
        continue;
      }
      // Stopping, or the wait itself failed: the connect must not finish
      // into |overlapped| after we leave.
      DWORD unused = 0;
      base::win::CancelIoEx(pipe, &overlapped);
      ::GetOverlappedResult(pipe, &overlapped, &unused, TRUE);
      return false;
    }
    DWORD unused = 0;
    if (::GetOverlappedResult(pipe, &overlapped, &unused, FALSE)) return true;
    ::DisconnectNamedPipe(pipe);
  }
}

void CrashPipeServer::ServeConnection(HANDLE pipe) {
  // Who is on the other end is the pipe's answer; a client cannot name
  // another process to have it dumped.
  ULONG pid = 0;
  if (!base::win::GetNamedPipeClientProcessId(pipe, &pid) || pid == 0) return;
  if (!TakeSlot(pid)) {
    LOG(WARNING) << "Refused a crash registration from process " << pid << ": too many slots";
    return;
  }
  std::unique_ptr<Client> client;
  RegistrationRequest request = {};
  if (!ReadPipeMessage(pipe, &request, kCrashPipeIoTimeoutMs) || request.tag != kRegisterMessage ||
      request.crash_key_count > CrashKeyStore::kMaxEntries) {
    LOG(WARNING) << "Refused a malformed crash registration from process " << pid;
  } else {
    client = Register(pipe, pid, request);
  }
  SettleSlot(pid, std::move(client));
}

std::unique_ptr<CrashPipeServer::Client> CrashPipeServer::Register(
    HANDLE pipe, DWORD pid, const RegistrationRequest& request) {
  base::win::ScopedHandle process(::OpenProcess(kClientAccess, FALSE, pid));
  base::win::ScopedHandle dump_request(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  base::win::ScopedHandle dump_done(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!process || !dump_request || !dump_done) return nullptr;

  RemoteHandles remote(process.get());
  RegistrationReply reply = {};
  reply.tag = kRegisteredMessage;
  reply.dump_request_event = remote.Add(dump_request.get(), EVENT_MODIFY_STATE);
  reply.dump_done_event = remote.Add(dump_done.get(), SYNCHRONIZE);
  reply.reporter_process = remote.Add(::GetCurrentProcess(), SYNCHRONIZE);
  if (!reply.dump_request_event || !reply.dump_done_event || !reply.reporter_process)
    return nullptr;
  Acknowledgement acknowledgement = {};
  if (!WritePipeMessage(pipe, reply, kCrashPipeIoTimeoutMs) ||
      !ReadPipeMessage(pipe, &acknowledgement, kCrashPipeIoTimeoutMs) ||
      acknowledgement.tag != kAcknowledgeMessage) {
    LOG(WARNING) << "Crash registration of process " << pid << " not completed";
    return nullptr;
  }

  CrashClientInfo info;
  info.pid = pid;
  info.thread_id_address = request.thread_id_address;
  info.exception_pointers_address = request.exception_pointers_address;
  info.assertion_address = request.assertion_address;
  info.crash_keys_address = request.crash_keys_address;
  info.crash_key_count = request.crash_key_count;
  auto client = std::make_unique<Client>(this, info, std::move(process), std::move(dump_request),
                                         std::move(dump_done));
  if (!client->StartWatching()) return nullptr;
  remote.Release();
  LOG(INFO) << "Crash client registered: process " << pid;
  return client;
}

bool CrashPipeServer::TakeSlot(DWORD pid) {
  ForgetEndedClients();
  base::AutoLock lock(lock_);
  if (SlotsHeldBy(pid) >= kMaxSlotsPerProcess ||
      clients_.size() + connecting_.size() >= kMaxClients)
    return false;
  connecting_.push_back(pid);
  return true;
}

void CrashPipeServer::SettleSlot(DWORD pid, std::unique_ptr<Client> client) {
  base::AutoLock lock(lock_);
  connecting_.erase(std::find(connecting_.begin(), connecting_.end(), pid));
  if (client) clients_.push_back(std::move(client));
}

size_t CrashPipeServer::SlotsHeldBy(DWORD pid) const {
  return std::count(connecting_.begin(), connecting_.end(), pid) +
         std::count_if(clients_.begin(), clients_.end(),
                       [pid](const std::unique_ptr<Client>& client) {
                         return client->pid() == pid && !client->ended();
                       });
}

void CrashPipeServer::ForgetEndedClients() {
  std::vector<std::unique_ptr<Client>> ended;
  {
    base::AutoLock lock(lock_);
    auto first_ended = std::stable_partition(
        clients_.begin(), clients_.end(),
        [](const std::unique_ptr<Client>& client) { return !client->ended(); });
    std::move(first_ended, clients_.end(), std::back_inserter(ended));
    clients_.erase(first_ended, clients_.end());
  }
  // Each waits for its dump callback as it goes, outside the lock, so that
  // a long dump holds up no other connection.
}

}  // namespace crash_reporter
