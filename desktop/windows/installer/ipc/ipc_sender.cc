#include "desktop/windows/installer/ipc/ipc_sender.h"

#include <utility>

#include "base/logging.h"
#include "base/pickle.h"
#include "desktop/windows/installer/ipc/ipc_thread.h"
#include "desktop/windows/installer/ipc/mailslot_name.h"
#include "desktop/windows/installer/ipc/mailslot_writer.h"

namespace installer {

IpcSender::IpcSender() : thread_(kIpcThreadName) {}

IpcSender::~IpcSender() {
  Close();
  writer_.reset();
}

bool IpcSender::Connect(const std::wstring& name) {
  VLOG(1) << "Preparing to send IPC on " << name;
  if (!StartIpcThread(&thread_)) return false;
  thread_.task_runner()->PostTask(
      [this, full_name = FullMailslotName(name)] { ConnectOnIpcThread(full_name); });
  return true;
}

void IpcSender::Send(std::unique_ptr<base::Pickle> message) {
  if (!thread_.IsRunning()) return;
  thread_.task_runner()->PostTask([this, message = std::move(message)]() mutable {
    if (writer_) writer_->Enqueue(std::move(message));
  });
}

void IpcSender::Send(const InstallerMessage& message) {
  if (std::string line = DescribeSentMessage(message); !line.empty()) VLOG(1) << line;
  Send(EncodeInstallerMessage(message));
}

void IpcSender::Close() {
  VLOG(1) << "Stopping RPC sender";
  if (!thread_.IsRunning()) return;
  thread_.task_runner()->PostTask([this] {
    if (!writer_) return;
    writer_->Flush(kCloseFlushTimeout);
    writer_.reset();
  });
  thread_.Stop();
}

void IpcSender::ConnectOnIpcThread(const std::wstring& full_name) {
  writer_ = MailslotWriter::Open(full_name);
}

}  // namespace installer
