// The front end's side of the mailslot: owns the installation's mailslot on a
// thread of its own and hands each message that arrives to its delegate on
// the thread that constructed the receiver (the main thread).
#ifndef DESKTOP_WINDOWS_INSTALLER_IPC_IPC_RECEIVER_H_
#define DESKTOP_WINDOWS_INSTALLER_IPC_IPC_RECEIVER_H_

#include <memory>
#include <string>

#include "base/memory/weak_ptr.h"
#include "base/pickle.h"
#include "base/task/task_runner.h"
#include "base/threading/thread.h"
#include "base/win/scoped_handle.h"

namespace installer {

class MailslotReader;

class IpcReceiverDelegate {
 public:
  virtual ~IpcReceiverDelegate() = default;
  // One message as it arrived; nothing in it has been checked yet.
  virtual void OnMessageReceived(const base::Pickle& message) = 0;
};

class IpcReceiver {
 public:
  // |delegate| must outlive the receiver.
  explicit IpcReceiver(IpcReceiverDelegate* delegate);
  IpcReceiver(const IpcReceiver&) = delete;
  IpcReceiver& operator=(const IpcReceiver&) = delete;
  ~IpcReceiver();

  // Creates the mailslot "\\.\mailslot\" + |name| and starts the IPC
  // thread that reads it. False, logged, when the mailslot cannot be created
  // (its name already taken among them) or the thread cannot start.
  bool Connect(const std::wstring& name);

  // Closes the mailslot and joins the thread. Messages already on their way
  // to the owner thread are still delivered while the receiver lives.
  void Close();

 private:
  void ConnectOnIpcThread(base::win::ScopedFileHandle mailslot);
  void OnMessageReceivedOnIpcThread(base::Pickle message);

  IpcReceiverDelegate* const delegate_;
  const base::scoped_refptr<base::SingleThreadTaskRunner> owner_task_runner_;
  base::Thread thread_;
  // Lives on the IPC thread.
  std::unique_ptr<MailslotReader> reader_;
  base::WeakPtrFactory<IpcReceiver> weak_factory_{this};
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_IPC_IPC_RECEIVER_H_
