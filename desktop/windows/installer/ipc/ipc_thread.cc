#include "desktop/windows/installer/ipc/ipc_thread.h"

#include "base/logging.h"

namespace installer {

bool StartIpcThread(base::Thread* thread) {
  if (!thread->StartWithOptions({base::MessageLoop::TYPE_IO})) {
    LOG(ERROR) << "Could not start IPC thread";
    return false;
  }
  return true;
}

}  // namespace installer
