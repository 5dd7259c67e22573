#include "desktop/windows/installer/ipc/ipc_thread.h"

#include <utility>

#include "base/logging.h"
#include "desktop/windows/installer/ipc/mailslot_name.h"

namespace installer {

bool StartIpcThread(base::Thread* thread, const std::wstring& name,
                    std::function<void(const std::wstring& full_name)> connect) {
  if (!thread->StartWithOptions({base::MessageLoop::TYPE_IO})) {
    LOG(ERROR) << "Could not start IPC thread";
    return false;
  }
  thread->task_runner()->PostTask(
      [connect = std::move(connect), full_name = FullMailslotName(name)] { connect(full_name); });
  return true;
}

}  // namespace installer
