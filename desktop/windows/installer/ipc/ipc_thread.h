// The thread on which a receiver or a sender does its mailslot work: an I/O
// thread of its own, so that neither end's reads or writes wait on the
// thread that owns it.
#ifndef DESKTOP_WINDOWS_INSTALLER_IPC_IPC_THREAD_H_
#define DESKTOP_WINDOWS_INSTALLER_IPC_IPC_THREAD_H_

#include <functional>
#include <string>

#include "base/threading/thread.h"

namespace installer {

// The thread of each receiver and sender, as debuggers show it.
inline constexpr char kIpcThreadName[] = "Installer IPC thread";

// Starts |thread| (made with kIpcThreadName) and has it run |connect| with
// the full name of the mailslot |name|. False, logged, when the thread cannot
// start.
bool StartIpcThread(base::Thread* thread, const std::wstring& name,
                    std::function<void(const std::wstring& full_name)> connect);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_IPC_IPC_THREAD_H_
