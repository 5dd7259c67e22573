#include "desktop/windows/installer/package_fetcher/package_fetcher_parts_impl.h"

#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/common/branding/build_settings.h"
#include "desktop/windows/installer/avro_stats/stats_events.h"
#include "desktop/windows/installer/lzma_util/lzma_util.h"
#include "desktop/windows/installer/package_fetcher/payload_manager.h"
#include "desktop/windows/installer/package_fetcher/unpack_folder.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/utils/file_version_utils.h"

namespace installer {
namespace {

// How far below the build's major version an override may reach.
constexpr uint32_t kMaxOverrideMajorDistance = 50;

base::Version LowerBound(const std::string& build_version, const std::string& version_override) {
  const base::Version build(build_version);
  const base::Version allowed(version_override);
  if (allowed.IsValid() && build.IsValid() &&
      allowed.components()[0] + kMaxOverrideMajorDistance >= build.components()[0]) {
    VLOG(1) << "Using allowed version override " << version_override;
    return allowed;
  }
  return build;
}

}  // namespace

PackageFetcherPartsImpl::PackageFetcherPartsImpl(std::unique_ptr<FileVersionUtils> version_utils,
                                                 std::unique_ptr<LzmaUtil> unpacker,
                                                 const std::string& build_version,
                                                 std::string stream,
                                                 const std::string& version_override)
    : version_utils_(std::move(version_utils)),
      unpacker_(std::move(unpacker)),
      lower_bound_(LowerBound(build_version, version_override)),
      stream_(std::move(stream)) {}

PackageFetcherPartsImpl::PackageFetcherPartsImpl()
    : PackageFetcherPartsImpl(
          std::make_unique<FileVersionUtilsImpl>(), std::make_unique<LzmaUtil>(),
          branding::GetBuildInfo().GetBuildVersion(), branding::GetBuildInfo().GetStream(),
          branding::kAllowedVersionOverride) {}

PackageFetcherPartsImpl::~PackageFetcherPartsImpl() {
  unpacker_.reset();
  version_utils_.reset();
}

PackageFetcherPartsImpl::VersionCheck PackageFetcherPartsImpl::VerifyVersion(
    const base::FilePath& file, bool from_executable, std::string* full_version,
    std::string* stream) {
  base::Version version, internal;
  std::string found_stream;
  std::string* wanted_stream = stream ? &found_stream : nullptr;
  const bool read =
      from_executable
          ? version_utils_->GetVersionFromExe(file, &version, &internal, wanted_stream)
          : version_utils_->GetVersionFromFile(file, &version, &internal, wanted_stream);
  if (!read) {
    AppendInstallerError("Version data not present in the file");
    return kNoVersionData;
  }

  *full_version = version.GetString();
  VLOG(1) << "Downloaded item version: " << internal.GetString();
  if (!internal.IsValid() || !lower_bound_.IsValid() || internal.CompareTo(lower_bound_) < 0) {
    SetInstallerError(kResultFailed, "Downloaded item is older than the installer");
    return kVersionRejected;
  }
  if (stream) {
    VLOG(1) << "Downloaded item stream: " << found_stream;
    if (found_stream != stream_) {
      SetInstallerError(kResultFailed,
                        "Downloaded item is of a different stream than the installer");
      return kVersionRejected;
    }
    *stream = found_stream;
  }
  return kVersionAccepted;
}

bool PackageFetcherPartsImpl::CheckMainComponentVersion(const base::FilePath& package,
                                                        const PayloadManager& payload_manager) {
  // The package came inside this very executable, whose signature covers it.
  if (payload_manager.GetPayloadType() == kPayloadFullPackage) return true;

  std::string version, stream;
  if (!CheckPackageVersion(package, &version, &stream))
    return AppendInstallerError("Main component version check failed");
  RecordStatsEvent<VersionVerifiedEvent>(version, stream, kStatsLevelDefault);
  return true;
}

bool PackageFetcherPartsImpl::CheckPackageVersion(const base::FilePath& package,
                                                  std::string* version, std::string* stream) {
  switch (VerifyVersion(package, /*from_executable=*/false, version, stream)) {
    case kVersionAccepted:
      return true;
    case kVersionRejected:
      return AppendInstallerError("Failed the version check");
    case kNoVersionData:
      break;
  }

  // Older packages carry no version resource; their own setup.exe tells.
  const base::FilePath folder = package.DirName();
  const base::FilePath setup = folder.Append(kSetupFileName);
  if (!ExtractFiles(package, {kSetupFileName}))
    return AppendInstallerError("Cannot unpack setup.exe for legacy version check");

  bool accepted =
      VerifyVersion(setup, /*from_executable=*/true, version, stream) == kVersionAccepted;
  if (!accepted) {
    AppendInstallerError("Failed the version check");
  } else if (!base::WriteFile(folder.Append(kPackageVersionFileName), *version)) {
    accepted = SetInstallerError(kResultFailed, "Cannot write the package version file.");
  }
  base::DeleteFile(setup);
  return accepted;
}

bool PackageFetcherPartsImpl::ExtractFiles(const base::FilePath& archive,
                                           const std::set<std::wstring>& names) {
  const int open_error = unpacker_->Open(archive);
  if (open_error != LzmaUtil::kOpenOk) {
    return SetInstallerError(
        kResultFailed, base::StringPrintf("Archive opening failed with error %d", open_error));
  }
  const int unpack_error = unpacker_->UnPack(archive.DirName(), names, nullptr, nullptr, nullptr);
  unpacker_->Close();
  if (unpack_error != LzmaUtil::kUnpackOk) {
    return SetInstallerError(
        kResultFailed, base::StringPrintf("Archive unpacking failed with error %d", unpack_error));
  }
  return true;
}

bool PackageFetcherPartsImpl::CheckAdditionalFileVersion(const base::FilePath& folder,
                                                         const std::wstring& type) {
  base::FilePath executable = folder.Append(type + kComponentInstallerSuffix);
  if (type == kSuiteComponentName && !base::PathExists(executable))
    executable = folder.Append(kCompanionInstallerFileName);

  std::string version;
  if (VerifyVersion(executable, /*from_executable=*/true, &version, nullptr) != kVersionAccepted)
    return AppendInstallerError("Additional file version invalid");
  RecordStatsEvent<VersionVerifiedEvent>(version, std::string(), kStatsLevelDefault);
  return true;
}

void PackageFetcherPartsImpl::WriteServerTrackingData(const base::FilePath& folder,
                                                      const std::string& tracking_blob) {
  if (tracking_blob.empty()) return;
  if (!base::WriteFile(folder.Append(kServerTrackingDataFileName), tracking_blob))
    LOG(WARNING) << "Cannot write the server tracking data";
}

bool PackageFetcherPartsImpl::WriteReadyMarker(const base::FilePath& folder) {
  if (!base::WriteFile(folder.Append(kReadyMarkerFileName), ""))
    return SetInstallerError(kResultFailed, "Cannot write the package ready marker.");
  return true;
}

}  // namespace installer
