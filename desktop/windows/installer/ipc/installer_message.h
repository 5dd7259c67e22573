// The installer messages that backends report to the front end over the
// installation's mailslot: their types and fields, and their wire form, one
// pickle per message that opens with a signature and the type. Stateless; any
// thread.
//
// The front end must not trust what arrives: any process may write to the
// mailslot, and an older package may write fewer fields. Decoding therefore
// checks every field and drops what does not read, with a log line.
#ifndef DESKTOP_WINDOWS_INSTALLER_IPC_INSTALLER_MESSAGE_H_
#define DESKTOP_WINDOWS_INSTALLER_IPC_INSTALLER_MESSAGE_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace base {
class Pickle;
}

namespace installer {

// The wire value of each type is its index in InstallerMessage.
enum class InstallerMessageType : int {
  kStartingNewMainProcess = 0,
  kReturnedToPreviousMainProcess = 1,
  kInstallFolderReady = 2,
  kTotalSteps = 3,
  kStepStarting = 4,
  kStepFinished = 5,
  kImportantEvent = 6,
  kError = 7,
  kSuccess = 8,
  kEnteringPhase = 9,
};

inline constexpr char kInstallerMessageSignature[] = ":Installer message:";

// The largest message the mailslot takes; the receiver creates it with this
// limit, and the sender shortens texts so that no message exceeds it.
inline constexpr size_t kMaxInstallerMessageSize = 2048;

namespace ipc_message {

struct StartingNewMainProcess {
  bool value = false;
  bool operator==(const StartingNewMainProcess&) const = default;
};
struct ReturnedToPreviousMainProcess {
  bool operator==(const ReturnedToPreviousMainProcess&) const = default;
};
struct InstallFolderReady {
  bool operator==(const InstallFolderReady&) const = default;
};
struct TotalSteps {
  int count = 0;
  bool operator==(const TotalSteps&) const = default;
};
struct StepStarting {
  std::string name;
  bool operator==(const StepStarting&) const = default;
};
struct StepFinished {
  std::string name;
  int attempts = 0;
  // Packages from before this field was added send only the first two.
  int steps_done = 0;
  bool operator==(const StepFinished&) const = default;
};
struct ImportantEvent {
  std::string name;
  bool operator==(const ImportantEvent&) const = default;
};
struct Error {
  // As the sender wrote it; not necessarily a known result code.
  int code = 0;
  std::wstring path;
  std::string message;
  bool operator==(const Error&) const = default;
};
struct Success {
  bool operator==(const Success&) const = default;
};
struct EnteringPhase {
  int phase = 0;
  bool operator==(const EnteringPhase&) const = default;
};

}  // namespace ipc_message

using InstallerMessage =
    std::variant<ipc_message::StartingNewMainProcess, ipc_message::ReturnedToPreviousMainProcess,
                 ipc_message::InstallFolderReady, ipc_message::TotalSteps,
                 ipc_message::StepStarting, ipc_message::StepFinished, ipc_message::ImportantEvent,
                 ipc_message::Error, ipc_message::Success, ipc_message::EnteringPhase>;

inline InstallerMessageType TypeOf(const InstallerMessage& message) {
  return static_cast<InstallerMessageType>(message.index());
}

// A pickle holding the signature and |type|; the caller appends the type's
// fields in their order (a bool as the int 0 or 1).
std::unique_ptr<base::Pickle> BuildInstallerMessage(InstallerMessageType type);

// The whole wire form of |message|. Texts that would make it longer than
// kMaxInstallerMessageSize are cut, at a character boundary, until it fits:
// a message that long could never be written, and would hold up every
// message queued behind it.
std::unique_ptr<base::Pickle> EncodeInstallerMessage(const InstallerMessage& message);

// Reads a received pickle. Returns nothing, after a log line, when the
// signature, the type or a field does not read; bytes after the last field
// are ignored.
std::optional<InstallerMessage> DecodeInstallerMessage(const base::Pickle& pickle);

// The sender's log line for |message|, or empty for a type not logged.
std::string DescribeSentMessage(const InstallerMessage& message);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_IPC_INSTALLER_MESSAGE_H_
