// The writing end of an installation's mailslot in a backend: a queue of
// messages written one at a time, in order. Created, run and destroyed on the
// sender's IPC thread, whose I/O loop delivers the write completions.
#ifndef DESKTOP_WINDOWS_INSTALLER_IPC_MAILSLOT_WRITER_H_
#define DESKTOP_WINDOWS_INSTALLER_IPC_MAILSLOT_WRITER_H_

#include <windows.h>

#include <deque>
#include <memory>
#include <string>

#include "base/message_loop/message_loop.h"
#include "base/time/time.h"
#include "base/win/scoped_handle.h"

namespace base {
class Pickle;
}

namespace installer {

class MailslotWriter : public base::IOHandler {
 public:
  // Opens the mailslot of |full_name|; null, after a log line, when it does
  // not exist (no front end reads it) or cannot report to the I/O loop.
  static std::unique_ptr<MailslotWriter> Open(const std::wstring& full_name);

  MailslotWriter(const MailslotWriter&) = delete;
  MailslotWriter& operator=(const MailslotWriter&) = delete;
  // Cancels a pending write, closes the mailslot and drops what is queued.
  ~MailslotWriter();

  // Queues |message| behind the others. A message longer than the mailslot
  // takes is dropped: it could never be written and would hold up the queue.
  void Enqueue(std::unique_ptr<base::Pickle> message);

  // Waits up to |timeout| for the queue to go out, so that the last messages
  // of a backend that is about to end (its error or success) are not lost.
  // Returns early when the head cannot be written at all.
  void Flush(base::TimeDelta timeout);

 private:
  explicit MailslotWriter(base::win::ScopedFileHandle mailslot);

  // base::IOHandler:
  void OnIOCompleted(base::IOContext* context, DWORD bytes_transferred, DWORD error) override;

  void WriteHead();
  void Close();

  base::win::ScopedFileHandle mailslot_;
  // The head is the message being written, or the one whose write failed;
  // it is tried again when the next message is queued.
  std::deque<std::unique_ptr<base::Pickle>> queue_;
  base::IOContext context_;
  bool write_pending_ = false;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_IPC_MAILSLOT_WRITER_H_
