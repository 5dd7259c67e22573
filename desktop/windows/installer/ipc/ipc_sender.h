// A backend's side of the mailslot: opens the installation's mailslot on a
// thread of its own and writes the messages handed to it, in order. Send may
// be called from any thread; the rest from the thread that owns the sender.
#ifndef DESKTOP_WINDOWS_INSTALLER_IPC_IPC_SENDER_H_
#define DESKTOP_WINDOWS_INSTALLER_IPC_IPC_SENDER_H_

#include <memory>
#include <string>

#include "base/threading/thread.h"
#include "base/time/time.h"
#include "desktop/windows/installer/ipc/installer_message.h"

namespace base {
class Pickle;
}

namespace installer {

class MailslotWriter;

class IpcSender {
 public:
  // How long closing waits for queued messages to go out. The last ones are
  // the backend's error or success, which the front end must not miss; a
  // front end that has stopped reading must not hold the backend for long.
  static constexpr base::TimeDelta kCloseFlushTimeout{1000};

  IpcSender();
  IpcSender(const IpcSender&) = delete;
  IpcSender& operator=(const IpcSender&) = delete;
  ~IpcSender();

  // Starts the IPC thread, which then opens the mailslot "\\.\mailslot\" +
  // |name|. True means only that the thread runs: when the mailslot cannot
  // be opened (no front end reads it), every message is dropped.
  bool Connect(const std::wstring& name);

  // Queues |message| for writing. Before Connect or after Close it is
  // dropped.
  void Send(std::unique_ptr<base::Pickle> message);
  // Logs and encodes |message| and queues it; texts too long for the
  // mailslot are shortened.
  void Send(const InstallerMessage& message);

  // Gives the queue up to kCloseFlushTimeout to go out, closes the mailslot
  // and joins the thread.
  void Close();

 private:
  void ConnectOnIpcThread(const std::wstring& full_name);

  base::Thread thread_;
  // Lives on the IPC thread.
  std::unique_ptr<MailslotWriter> writer_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_IPC_IPC_SENDER_H_
