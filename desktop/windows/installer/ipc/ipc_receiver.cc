#include "desktop/windows/installer/ipc/ipc_receiver.h"

#include <utility>

#include "base/logging.h"
#include "base/pickle.h"
#include "base/threading/thread_task_runner_handle.h"
#include "desktop/windows/installer/ipc/ipc_thread.h"
#include "desktop/windows/installer/ipc/mailslot_name.h"
#include "desktop/windows/installer/ipc/mailslot_reader.h"

namespace installer {

IpcReceiver::IpcReceiver(IpcReceiverDelegate* delegate)
    : delegate_(delegate),
      owner_task_runner_(base::ThreadTaskRunnerHandle::Get()),
      thread_(kIpcThreadName) {}

IpcReceiver::~IpcReceiver() {
  Close();
  weak_factory_.InvalidateWeakPtrs();
}

bool IpcReceiver::Connect(const std::wstring& name) {
  VLOG(1) << "Preparing to receive IPC on " << name;
  base::win::ScopedFileHandle mailslot = MailslotReader::CreateMailslot(FullMailslotName(name));
  if (!mailslot.is_valid() || !StartIpcThread(&thread_)) return false;
  thread_.task_runner()->PostTask([this, mailslot = std::move(mailslot)]() mutable {
    ConnectOnIpcThread(std::move(mailslot));
  });
  return true;
}

void IpcReceiver::Close() {
  VLOG(1) << "Stopping RPC receiver";
  if (!thread_.IsRunning()) return;
  // The reader belongs to the IPC thread, so it is also deleted there; the
  // thread is joined before anything else here can touch it.
  thread_.task_runner()->PostTask([this] { reader_.reset(); });
  thread_.Stop();
}

void IpcReceiver::ConnectOnIpcThread(base::win::ScopedFileHandle mailslot) {
  reader_ = MailslotReader::Create(std::move(mailslot), [this](base::Pickle message) {
    OnMessageReceivedOnIpcThread(std::move(message));
  });
}

void IpcReceiver::OnMessageReceivedOnIpcThread(base::Pickle message) {
  owner_task_runner_->PostTask(
      [receiver = weak_factory_.GetWeakPtr(), message = std::move(message)] {
        if (receiver) receiver->delegate_->OnMessageReceived(message);
      });
}

}  // namespace installer
