// What the downloader reports as it goes. Called on the pump's thread.
#ifndef LEGACY_SETUP_LEGACY_PROGRESS_OBSERVER_H_
#define LEGACY_SETUP_LEGACY_PROGRESS_OBSERVER_H_

#include <cstdint>

namespace legacy_setup {

class LegacyProgressObserver {
 public:
  virtual ~LegacyProgressObserver() = default;
  // The expected size; 0 when the server did not say.
  virtual void OnTotal(uint64_t bytes) = 0;
  virtual void OnProgress(uint64_t bytes) = 0;
  // The server keeps failing; another attempt follows after a pause.
  virtual void OnRetry() = 0;
};

}  // namespace legacy_setup

#endif  // LEGACY_SETUP_LEGACY_PROGRESS_OBSERVER_H_
