// The checks and file writes that decide whether a fetched package may be
// used, behind one replaceable object that the fetcher owns. Called on the
// fetcher's worker; a rejection leaves its reason in that thread's error
// record.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_PARTS_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_PARTS_H_

#include <string>

#include "base/files/file_path.h"

namespace installer {

class PayloadManager;

class PackageFetcherParts {
 public:
  virtual ~PackageFetcherParts() = default;

  // Whether the package at |package| is no older than this installer and of
  // its stream. The installer's own embedded package needs no check.
  virtual bool CheckMainComponentVersion(const base::FilePath& package,
                                         const PayloadManager& payload_manager) = 0;
  // Whether the component of |type| that a self-extracting archive unpacked
  // into |folder| is no older than this installer.
  virtual bool CheckAdditionalFileVersion(const base::FilePath& folder,
                                          const std::wstring& type) = 0;
  // Writes the tracking blob into the unpack folder, when there is one.
  virtual void WriteServerTrackingData(const base::FilePath& folder,
                                       const std::string& tracking_blob) = 0;
  // The marker that tells a folder holds a complete, checked package.
  virtual bool WriteReadyMarker(const base::FilePath& folder) = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_PARTS_H_
