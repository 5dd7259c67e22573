// The crash reporter's end of the crash pipe. Several pipe instances, each
// with a thread of its own, accept registrations, each step bounded in
// time, so that a malformed or silent client neither crashes the reporter
// nor keeps the pipe from others; the client is known by the process id the
// pipe reports, never by what it says, and one process may hold only a few
// of the server's slots (registrations and connections in progress), so
// that it can neither take every registration nor every instance.
// Whenever a registered client asks for a dump, the dump callback runs on a
// thread-pool thread (several clients may be served at once), and the
// client is told when it has returned. Clients that end are forgotten.
// Created, started and destroyed on one thread.
#ifndef CRASH_REPORTER_CRASH_PIPE_SERVER_H_
#define CRASH_REPORTER_CRASH_PIPE_SERVER_H_

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/synchronization/lock.h"
#include "base/win/scoped_handle.h"
#include "crash_reporter/crash_pipe_protocol.h"

namespace crash_reporter {

// A registered client, as the dump callback sees it. Addresses are in the
// client's memory and unchecked: whatever reads them must expect failure.
struct CrashClientInfo {
  DWORD pid = 0;
  // Query, read and synchronise rights; valid during the callback.
  HANDLE process = nullptr;
  uint32_t thread_id_address = 0;
  uint32_t exception_pointers_address = 0;
  uint32_t assertion_address = 0;
  uint32_t crash_keys_address = 0;
  uint32_t crash_key_count = 0;
};

class CrashPipeServer {
 public:
  using DumpCallback = std::function<void(const CrashClientInfo&)>;

  // More live registrations than this are refused, so that clients that
  // register again and again cannot exhaust the reporter's handles.
  static constexpr size_t kMaxClients = 64;
  // A process registers once; the second slot lets it retry a registration
  // that failed on its side while the server still counts the first.
  static constexpr size_t kMaxSlotsPerProcess = 2;
  // More than one process can hold, so that some instance is always free
  // for the next client.
  static constexpr size_t kPipeInstances = 2 * kMaxSlotsPerProcess;

  // |security| (may be null) must outlive the server.
  CrashPipeServer(std::wstring pipe_name, SECURITY_ATTRIBUTES* security, DumpCallback on_dump);
  CrashPipeServer(const CrashPipeServer&) = delete;
  CrashPipeServer& operator=(const CrashPipeServer&) = delete;
  // Stops accepting and waits for dump callbacks that are running.
  ~CrashPipeServer();

  // Creates every instance of the pipe (refusing a name that is taken) and
  // starts accepting.
  bool Start();

 private:
  class Client;
  struct Instance {
    base::win::ScopedFileHandle pipe;
    base::win::ScopedHandle connect_event;
    std::thread thread;
  };

  void AcceptLoop(Instance* instance);
  // False when the server is stopping.
  bool WaitForConnection(Instance* instance);
  void ServeConnection(HANDLE pipe);
  std::unique_ptr<Client> Register(HANDLE pipe, DWORD pid, const RegistrationRequest& request);
  // Takes a slot for a connection of |pid|; false when it holds its share,
  // or every registration is taken.
  bool TakeSlot(DWORD pid);
  // Gives the slot back, keeping |client| in it when it registered.
  void SettleSlot(DWORD pid, std::unique_ptr<Client> client);
  // With |lock_| held.
  size_t SlotsHeldBy(DWORD pid) const;
  void ForgetEndedClients();

  const std::wstring pipe_name_;
  SECURITY_ATTRIBUTES* const security_;
  const DumpCallback on_dump_;
  base::win::ScopedHandle stop_event_;
  base::win::ScopedHandle client_ended_event_;
  std::vector<Instance> instances_;

  base::Lock lock_;
  std::vector<std::unique_ptr<Client>> clients_;  // Guarded by |lock_|.
  std::vector<DWORD> connecting_;                 // Guarded by |lock_|.
};

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_PIPE_SERVER_H_
