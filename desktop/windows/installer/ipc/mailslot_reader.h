// The reading end of the installation's mailslot: one read at a time into a
// buffer of the mailslot's message limit, each message handed on as a pickle.
// Created, run and destroyed on the receiver's IPC thread, whose I/O loop
// delivers the read completions.
#ifndef DESKTOP_WINDOWS_INSTALLER_IPC_MAILSLOT_READER_H_
#define DESKTOP_WINDOWS_INSTALLER_IPC_MAILSLOT_READER_H_

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "base/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/message_loop/message_loop.h"
#include "base/pickle.h"
#include "base/time/time.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/ipc/installer_message.h"

namespace installer {

class MailslotReader : public base::IOHandler {
 public:
  // Called on the IPC thread with each message read, as it arrived: the
  // pickle of bytes that do not describe themselves is empty.
  using MessageCallback = base::RepeatingCallback<void(base::Pickle)>;

  // How long one read waits when the mailslot cannot complete through the I/O
  // loop and is read in turns instead; this bounds how long closing waits.
  static constexpr base::TimeDelta kPollingReadTimeout{50};

  // Creates the mailslot of |full_name| for the installation's processes;
  // invalid, after a log line, when it cannot be created. A name that another
  // process took first is refused too: whoever made it would read every
  // report meant for this installer.
  static base::win::ScopedFileHandle CreateMailslot(const std::wstring& full_name);

  // Starts reading |mailslot|, made by CreateMailslot.
  static std::unique_ptr<MailslotReader> Create(base::win::ScopedFileHandle mailslot,
                                                MessageCallback on_message);

  MailslotReader(const MailslotReader&) = delete;
  MailslotReader& operator=(const MailslotReader&) = delete;
  // Cancels a pending read and closes the mailslot.
  ~MailslotReader();

 private:
  MailslotReader(base::win::ScopedFileHandle mailslot, MessageCallback on_message);
  void Start();

  // base::IOHandler:
  void OnIOCompleted(base::IOContext* context, DWORD bytes_transferred, DWORD error) override;

  // Reading with completions through the I/O loop.
  void Read();
  // Reading in turns, each read bounded by the mailslot's read time-out and
  // the next one posted as a task, so that other tasks (closing among them)
  // run in between.
  void PollOnce();
  void SchedulePoll();

  void DeliverMessage(DWORD size);
  void Close();

  base::win::ScopedFileHandle mailslot_;
  MessageCallback on_message_;
  base::IOContext context_;
  bool read_pending_ = false;
  // Signalled by the reads made in turns.
  base::win::ScopedHandle poll_event_;
  std::array<char, kMaxInstallerMessageSize> buffer_;
  base::WeakPtrFactory<MailslotReader> weak_factory_{this};
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_IPC_MAILSLOT_READER_H_
