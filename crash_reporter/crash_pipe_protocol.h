// The conversation between a crash client and its crash reporter over the
// reporter's named pipe. A client registers once, at start-up: it tells the
// reporter where in its memory the facts of a crash will be, and receives
// the events with which it asks for a dump and learns that the dump is
// written. The reporter takes the client's identity from the pipe itself,
// never from the messages, so a client can only have itself dumped.
// Messages have fixed sizes; both sides are 32-bit. Constant data; any
// thread.
#ifndef CRASH_REPORTER_CRASH_PIPE_PROTOCOL_H_
#define CRASH_REPORTER_CRASH_PIPE_PROTOCOL_H_

#include <windows.h>

#include <cstdint>
#include <string>

namespace crash_reporter {

inline constexpr wchar_t kCrashReporterPipePrefix[] = L"\\\\.\\pipe\\TarnaCrashReporter";
// Set by a starting reporter once it serves; named after the process that
// started it.
inline constexpr wchar_t kCrashReporterInitEventPrefix[] = L"TarnaCrashReporterInitEvent";

// The pipe of the reporter with process id |reporter_pid|.
std::wstring CrashReporterPipeName(DWORD reporter_pid);
// The event that tells process |client_pid| that the reporter it started
// serves.
std::wstring CrashReporterInitEventName(DWORD client_pid);

// What a client asks of the pipe, and all that the pipe grants a client:
// reading and writing messages, and switching its end to message mode.
inline constexpr DWORD kCrashPipeClientAccess =
    FILE_READ_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;

// The longest either side waits for one message, so that a silent peer
// costs the other at most this much.
inline constexpr DWORD kCrashPipeIoTimeoutMs = 2000;

enum CrashPipeMessageTag : uint32_t {
  kRegisterMessage = 0x54435201,
  kRegisteredMessage = 0x54435202,
  kAcknowledgeMessage = 0x54435203,
};

// Client to reporter. Addresses are in the client's memory.
struct RegistrationRequest {
  uint32_t tag;
  uint32_t thread_id_address;
  uint32_t exception_pointers_address;
  uint32_t assertion_address;
  uint32_t crash_keys_address;  // Of CrashKeyEntry[crash_key_count].
  uint32_t crash_key_count;
};

// Reporter to client. Handles are valid in the client's process.
struct RegistrationReply {
  uint32_t tag;
  uint32_t dump_request_event;  // The client sets it to ask for a dump.
  uint32_t dump_done_event;     // The reporter sets it once the dump is written.
  uint32_t reporter_process;    // Signalled when the reporter is gone.
};

// Client to reporter: the reply arrived, its handles are the client's now.
struct Acknowledgement {
  uint32_t tag;
};

}  // namespace crash_reporter

#endif  // CRASH_REPORTER_CRASH_PIPE_PROTOCOL_H_
