// The checks of a fetched package against this installer's own version and
// stream, and the marker files of the unpack folder. Lives on the fetcher's
// worker, which owns it.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_PARTS_IMPL_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_PARTS_IMPL_H_

#include <memory>
#include <set>
#include <string>

#include "base/version.h"
#include "desktop/windows/installer/package_fetcher/package_fetcher_parts.h"

namespace installer {

class FileVersionUtils;
class LzmaUtil;

class PackageFetcherPartsImpl : public PackageFetcherParts {
 public:
  // What VerifyVersion found.
  enum VersionCheck { kNoVersionData = 0, kVersionRejected = 1, kVersionAccepted = 2 };

  // |build_version| and |stream| are this installer's; |version_override|
  // (a build setting, usually empty) may lower the accepted minimum.
  PackageFetcherPartsImpl(std::unique_ptr<FileVersionUtils> version_utils,
                          std::unique_ptr<LzmaUtil> unpacker, const std::string& build_version,
                          std::string stream, const std::string& version_override);
  // With the defaults of this build.
  PackageFetcherPartsImpl();
  ~PackageFetcherPartsImpl() override;

  bool CheckMainComponentVersion(const base::FilePath& package,
                                 const PayloadManager& payload_manager) override;
  bool CheckAdditionalFileVersion(const base::FilePath& folder, const std::wstring& type) override;
  void WriteServerTrackingData(const base::FilePath& folder,
                               const std::string& tracking_blob) override;
  bool WriteReadyMarker(const base::FilePath& folder) override;

  const base::Version& lower_bound() const { return lower_bound_; }

 private:
  VersionCheck VerifyVersion(const base::FilePath& file, bool from_executable,
                             std::string* full_version, std::string* stream);
  bool CheckPackageVersion(const base::FilePath& package, std::string* version,
                           std::string* stream);
  bool ExtractFiles(const base::FilePath& archive, const std::set<std::wstring>& names);

  // Destroyed in reverse order: the archive reader first.
  std::unique_ptr<FileVersionUtils> version_utils_;
  std::unique_ptr<LzmaUtil> unpacker_;
  base::Version lower_bound_;
  const std::string stream_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PACKAGE_FETCHER_PARTS_IMPL_H_
