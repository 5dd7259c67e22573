#include "desktop/windows/installer/ipc/mailslot_writer.h"

#include <utility>

#include "base/logging.h"
#include "base/pickle.h"
#include "desktop/windows/installer/ipc/installer_message.h"
#include "desktop/windows/installer/ipc/mailslot_name.h"

namespace installer {
namespace {

// One wait for a cancelled write to complete. It is repeated for as long as it
// takes: the write's buffer and OVERLAPPED belong to the system until then.
constexpr base::TimeDelta kCompletionWait = std::chrono::seconds(1);

}  // namespace

// static
std::unique_ptr<MailslotWriter> MailslotWriter::Open(const std::wstring& full_name) {
  VLOG(1) << "Opening mailslot " << full_name;
  base::win::ScopedFileHandle mailslot(
      ::CreateFileW(full_name.c_str(), kMailslotWriterAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!mailslot.is_valid()) {
    PLOG(ERROR) << "Failed opening " << full_name;
    return nullptr;
  }
  std::unique_ptr<MailslotWriter> writer(new MailslotWriter(std::move(mailslot)));
  if (!base::MessageLoop::current()->RegisterIOHandler(writer->mailslot_.get(), writer.get())) {
    PLOG(ERROR) << "Failed opening " << full_name << " for completions";
    return nullptr;
  }
  return writer;
}

MailslotWriter::MailslotWriter(base::win::ScopedFileHandle mailslot)
    : mailslot_(std::move(mailslot)) {}

MailslotWriter::~MailslotWriter() { Close(); }

void MailslotWriter::Enqueue(std::unique_ptr<base::Pickle> message) {
  if (message->size() > kMaxInstallerMessageSize) {
    LOG(ERROR) << "Dropping an installer message of " << message->size()
               << " bytes, more than the mailslot takes";
    return;
  }
  queue_.push_back(std::move(message));
  if (!write_pending_) WriteHead();
}

void MailslotWriter::Flush(base::TimeDelta timeout) {
  const base::TimeTicks deadline = base::DeadlineAfter(timeout);
  while (!queue_.empty()) {
    if (!write_pending_) {
      WriteHead();
      if (!write_pending_) return;  // The mailslot refuses it; waiting will not help.
    }
    const base::TimeTicks now = base::TimeTicksNow();
    if (now >= deadline) return;
    base::MessageLoop::current()->WaitForIOCompletion(
        std::chrono::ceil<base::TimeDelta>(deadline - now), this);
  }
}

void MailslotWriter::WriteHead() {
  if (!mailslot_.is_valid() || queue_.empty()) return;
  const base::Pickle& head = *queue_.front();
  context_.overlapped = {};
  if (!::WriteFile(mailslot_.get(), head.data(), static_cast<DWORD>(head.size()), nullptr,
                   &context_.overlapped)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_IO_PENDING) {
      PLOG_WITH_ERROR(ERROR, error) << "Cannot write to mailslot";
      return;
    }
  }
  write_pending_ = true;
}

void MailslotWriter::OnIOCompleted(base::IOContext* context, DWORD bytes_transferred, DWORD error) {
  write_pending_ = false;
  // A write that completes has been taken or refused for good; either way
  // the next message goes.
  queue_.pop_front();
  WriteHead();
}

void MailslotWriter::Close() {
  VLOG(1) << "Closing mailslot.";
  if (write_pending_) {
    VLOG(1) << "I/O still pending on mailslot.";
    ::CancelIo(mailslot_.get());
  }
  mailslot_.reset();
  // The message and the context belong to the write until it has completed.
  while (write_pending_) base::MessageLoop::current()->WaitForIOCompletion(kCompletionWait, this);
  VLOG(1) << "Messages unsent: " << queue_.size();
}

}  // namespace installer
