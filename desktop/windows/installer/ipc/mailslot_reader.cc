#include "desktop/windows/installer/ipc/mailslot_reader.h"

#include <utility>

#include "base/logging.h"
#include "base/pickle.h"
#include "base/threading/thread_task_runner_handle.h"
#include "desktop/windows/installer/ipc/mailslot_name.h"

namespace installer {

namespace {

// One wait for a cancelled read to complete. It is repeated for as long as it
// takes: the read's buffer and OVERLAPPED belong to the system until then.
constexpr base::TimeDelta kCompletionWait = std::chrono::seconds(1);

}  // namespace

// static
base::win::ScopedFileHandle MailslotReader::CreateMailslot(const std::wstring& full_name) {
  VLOG(1) << "Creating mailslot " << full_name;
  SharedObjectSecurity security = MakeMailslotSecurity();
  if (!security.attributes()) return {};
  base::win::ScopedFileHandle mailslot(::CreateMailslotW(
      full_name.c_str(), kMaxInstallerMessageSize, MAILSLOT_WAIT_FOREVER, security.attributes()));
  if (!mailslot.is_valid()) PLOG(ERROR) << "Failed creating " << full_name;
  return mailslot;
}

// static
std::unique_ptr<MailslotReader> MailslotReader::Create(base::win::ScopedFileHandle mailslot,
                                                       MessageCallback on_message) {
  std::unique_ptr<MailslotReader> reader(
      new MailslotReader(std::move(mailslot), std::move(on_message)));
  reader->Start();
  return reader;
}

MailslotReader::MailslotReader(base::win::ScopedFileHandle mailslot, MessageCallback on_message)
    : mailslot_(std::move(mailslot)), on_message_(std::move(on_message)) {}

void MailslotReader::Start() {
  if (base::MessageLoop::current()->RegisterIOHandler(mailslot_.get(), this)) {
    Read();
    return;
  }
  // Not every system lets a mailslot's reading end complete through a port.
  // Reading in turns then needs reads that end by themselves.
  VPLOG(1) << "Mailslot cannot report to the I/O loop, reading in turns";
  if (!::SetMailslotInfo(mailslot_.get(), static_cast<DWORD>(kPollingReadTimeout.count()))) {
    PLOG(ERROR) << "Cannot read from mailslot";
    return;
  }
  poll_event_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!poll_event_.is_valid()) {
    PLOG(ERROR) << "Cannot read from mailslot";
    return;
  }
  SchedulePoll();
}

MailslotReader::~MailslotReader() { Close(); }

void MailslotReader::Read() {
  if (!mailslot_.is_valid()) return;
  context_.overlapped = {};
  if (!::ReadFile(mailslot_.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), nullptr,
                  &context_.overlapped)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_IO_PENDING) {
      PLOG_WITH_ERROR(ERROR, error) << "Cannot read from mailslot";
      return;
    }
  }
  // Also a read that ended at once reports through the port.
  read_pending_ = true;
}

void MailslotReader::OnIOCompleted(base::IOContext* context, DWORD bytes_transferred, DWORD error) {
  read_pending_ = false;
  if (!mailslot_.is_valid()) return;
  // A failed read has transferred nothing; the next read tells whether the
  // mailslot still works.
  if (bytes_transferred > 0) DeliverMessage(bytes_transferred);
  Read();
}

void MailslotReader::PollOnce() {
  if (!mailslot_.is_valid()) return;
  OVERLAPPED overlapped = {};
  overlapped.hEvent = poll_event_.get();
  DWORD bytes = 0;
  BOOL ok = ::ReadFile(mailslot_.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), nullptr,
                       &overlapped);
  DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
  if (ok || error == ERROR_IO_PENDING) {
    // A pending read ends with a message or at the mailslot's read time-out.
    ok = ::GetOverlappedResult(mailslot_.get(), &overlapped, &bytes, TRUE);
    error = ok ? ERROR_SUCCESS : ::GetLastError();
  }
  if (error != ERROR_SUCCESS && error != ERROR_SEM_TIMEOUT) {
    PLOG_WITH_ERROR(ERROR, error) << "Cannot read from mailslot";
    return;
  }
  if (bytes > 0) DeliverMessage(bytes);
  SchedulePoll();
}

void MailslotReader::SchedulePoll() {
  base::ThreadTaskRunnerHandle::Get()->PostTask([reader = weak_factory_.GetWeakPtr()] {
    if (reader) reader->PollOnce();
  });
}

void MailslotReader::DeliverMessage(DWORD size) { on_message_(base::Pickle(buffer_.data(), size)); }

void MailslotReader::Close() {
  VLOG(1) << "Closing mailslot";
  if (read_pending_) {
    VLOG(1) << "I/O still pending on mailslot.";
    ::CancelIo(mailslot_.get());
  }
  mailslot_.reset();
  // The buffer and the context belong to the read until it has completed,
  // which a cancelled read does at once.
  while (read_pending_) base::MessageLoop::current()->WaitForIOCompletion(kCompletionWait, this);
}

}  // namespace installer
