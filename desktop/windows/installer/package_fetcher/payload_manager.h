// What the installer executable carries behind its image: nothing, tracking
// data from the download service, or the whole installation package. The
// format of that trailer is defined in payload_manager_impl.cc. Start-up
// makes one reader for the running executable and hands it on; after
// construction it is only read, from any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PAYLOAD_MANAGER_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PAYLOAD_MANAGER_H_

#include <string>

#include "base/files/file_path.h"

namespace installer {

enum PayloadType {
  kPayloadNone = 0,
  kPayloadTrackingData = 1,
  // Tracking data given by SetPayload rather than read from the file.
  kPayloadExternalTrackingData = 2,
  kPayloadFullPackage = 3,
  // Not a valid executable image: the file was damaged on its way here.
  kPayloadCorrupted = 4,
};

// "none", "tracking_data", "external_tracking_data", "full_package",
// "corrupted"; empty for any other value.
const char* PayloadTypeToString(int type);

class PayloadManager {
 public:
  virtual ~PayloadManager() = default;

  virtual PayloadType GetPayloadType() const = 0;
  // Empty for none and corrupted.
  virtual std::string GetPayload() const = 0;
  // Creates or truncates |path| and writes the payload. True only when all
  // of it was written; false at once for none and corrupted.
  virtual bool WritePayloadToFile(const base::FilePath& path) const = 0;
  // Replaces the payload with tracking data from elsewhere.
  virtual void SetPayload(std::string data) = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PAYLOAD_MANAGER_H_
