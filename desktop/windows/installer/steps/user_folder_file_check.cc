#include "desktop/windows/installer/steps/user_folder_file_check.h"

#include "base/logging.h"
#include "desktop/windows/installer/checksum_checker/file_hash.h"
#include "desktop/windows/installer/common/downloadable_resources.h"
#include "desktop/windows/installer/package_fetcher/download_signature.h"

namespace installer {
namespace {

// The resource pack that |relative_path| names, if it names one.
const DownloadableResource* FindResource(const base::FilePath& relative_path) {
  const base::FilePath name = relative_path.NormalizePathSeparators();
  for (const DownloadableResource& resource : GetDownloadableResources()) {
    if (base::FilePath::CompareEqualIgnoreCase(name.value(),
                                               ResourceRelativePath(resource).value()))
      return &resource;
  }
  return nullptr;
}

}  // namespace

std::string RefuseFileFromUserFolder(const base::FilePath& relative_path,
                                     const base::FilePath& copy) {
  if (const DownloadableResource* resource = FindResource(relative_path)) {
    InstallerError error;
    if (!CheckFileHash(copy, resource->sha1_base64, &error))
      return "not the resource pack a full package ships: " + error.message;
    return {};
  }
  if (!IsPlainComponentSignatureAccepted(copy, relative_path))
    return "a program that its maker did not sign";
  return {};
}

CopyFileOperation::Check MakeUserFolderFileCheck(const base::FilePath& relative_path,
                                                 std::string* refusal) {
  refusal->clear();
  return [relative_path, refusal](const base::FilePath& copy, InstallerError* error) {
    *refusal = RefuseFileFromUserFolder(relative_path, copy);
    if (refusal->empty()) return true;
    LOG(ERROR) << "Refusing the file \"" << relative_path.AsUTF8Unsafe() << "\": " << *refusal;
    return error->Set(kResultFailed, *refusal, copy.value());
  };
}

}  // namespace installer
