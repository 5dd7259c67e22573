// The crash reporter's end of the crash pipe. Its own thread accepts one
// registration at a time, each step bounded in time, so that a malformed
// or silent client neither crashes it nor holds it up for long; the client
// is known by the process id the pipe reports, never by what it says.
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

  // More live registrations than this are refused, so that a client that
  // registers again and again cannot exhaust the reporter's handles.
  static constexpr size_t kMaxClients = 64;

  // |security| (may be null) must outlive the server.
  CrashPipeServer(std::wstring pipe_name, SECURITY_ATTRIBUTES* security, DumpCallback on_dump);
  CrashPipeServer(const CrashPipeServer&) = delete;
  CrashPipeServer& operator=(const CrashPipeServer&) = delete;
  // Stops accepting and waits for dump callbacks that are running.
  ~CrashPipeServer();

  // Creates the pipe (refusing a name that is taken) and starts accepting.
  bool Start();

 private:
  class Client;

  void AcceptLoop();
  // False when the server is stopping.
  bool WaitForConnection();
  void ServeConnection();
  std::unique_ptr<Client> Register(DWORD pid, const RegistrationRequest& request);
  bool HasRoomForClient();
  void ForgetEndedClients();

  const std::wstring pipe_name_;
  SECURITY_ATTRIBUTES* const security_;
  const DumpCallback on_dump_;
  base::win::ScopedFileHandle pipe_;
  base::win::ScopedHandle stop_event_;
  base::win::ScopedHandle connect_event_;
  base::win::ScopedHandle client_ended_event_;
  // Only the accept thread touches the list while it runs.
  std::vector<std::unique_ptr<Client>> clients_;
  std::thread thread_;
};

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_PIPE_SERVER_H_
