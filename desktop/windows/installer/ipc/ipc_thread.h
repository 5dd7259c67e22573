// The thread on which a receiver or a sender does its mailslot work: an I/O
// thread of its own, so that neither end's reads or writes wait on the
// thread that owns it.
#ifndef DESKTOP_WINDOWS_INSTALLER_IPC_IPC_THREAD_H_
#define DESKTOP_WINDOWS_INSTALLER_IPC_IPC_THREAD_H_

#include "base/threading/thread.h"

namespace installer {

// The thread of each receiver and sender, as debuggers show it.
inline constexpr char kIpcThreadName[] = "Installer IPC thread";

// Starts |thread| (made with kIpcThreadName) with the I/O loop its mailslot
// work needs. False, logged, when the thread cannot start.
bool StartIpcThread(base::Thread* thread);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_IPC_IPC_THREAD_H_
