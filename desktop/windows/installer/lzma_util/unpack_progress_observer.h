// Hears how far an unpack has come, on the thread that unpacks.
#ifndef DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_UNPACK_PROGRESS_OBSERVER_H_
#define DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_UNPACK_PROGRESS_OBSERVER_H_

namespace installer {

class UnpackProgressObserver {
 public:
  virtual ~UnpackProgressObserver() = default;
  // Once, before the first item: how many items the unpack will handle.
  virtual void OnFilesToUnpackCounted(int count) = 0;
  // Before each handled item, with its index among them, counting from 0.
  virtual void OnUnpackProgressChanged(int index) = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_LZMA_UTIL_UNPACK_PROGRESS_OBSERVER_H_
