#include "desktop/windows/installer/engine/package_preparer.h"

#include <memory>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "base/version.h"
#include "base/win/windows_version.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/engine/installer_step_context.h"
#include "desktop/windows/installer/lzma_util/lzma_util.h"
#include "desktop/windows/installer/package_fetcher/download_signature.h"
#include "desktop/windows/installer/package_fetcher/payload_manager_impl.h"
#include "desktop/windows/installer/package_fetcher/unpack_folder.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/transactions/copy_file_operation.h"
#include "desktop/windows/installer/service/transactions/create_folder_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/service/transactions/unpack_archive_operation.h"
#include "desktop/windows/installer/steps/user_folder_file_check.h"
#include "desktop/windows/installer/utils/file_version_utils.h"
#include "desktop/windows/installer/utils/installer_utils.h"

namespace installer {
namespace {

bool NeedsVersionFolder(InstallOperation operation) {
  return operation != InstallOperation::kUninstall &&
         operation != InstallOperation::kFixDownloadableResources;
}

// The taskbar helper that matches the processor the system runs on.
const wchar_t* GetSetupHelperName() {
  return base::win::OSInfo::GetInstance().architecture() == base::win::OSInfo::X86_ARCHITECTURE
             ? kSetupHelperFileName
             : kSetupHelper64FileName;
}

}  // namespace

PackagePreparer::PackagePreparer(std::unique_ptr<FileVersionUtils> file_version_utils,
                                 std::unique_ptr<LzmaUtil> unpacker,
                                 InstallerStepContext* step_context,
                                 PackagePreparerDelegate* delegate)
    : file_version_utils_(std::move(file_version_utils)),
      unpacker_(std::move(unpacker)),
      step_context_(step_context),
      delegate_(delegate) {}

PackagePreparer::~PackagePreparer() {
  // The unpacker may still hold the archive; it goes before the reader.
  unpacker_.reset();
  file_version_utils_.reset();
}

bool PackagePreparer::Prepare(base::CommandLine* command_line) {
  if (!CreateInstallSubfolder(command_line))
    return AppendInstallerError("Cannot create subfolder for package.");
  if (step_context_->GetSettings().inside_package) {
    if (!CopyUnpackedFiles())
      return AppendInstallerError("Cannot copy unpacked files to subfolder.");
    return true;
  }
  if (!UnpackPackage(step_context_->GetVersionFolder()))
    return AppendInstallerError("Cannot unpack the installer");
  return true;
}

bool PackagePreparer::CreateInstallSubfolder(base::CommandLine* command_line) {
  if (!NeedsVersionFolder(step_context_->GetSettings().operation) ||
      command_line->HasSwitch(switches::kInstallSubfolder))
    return true;

  std::wstring version;
  if (!GetPackageVersion(&version)) return false;

  // A folder of that name may be left from an earlier installation of the
  // same version; the new one goes beside it.
  const base::FilePath install_folder = step_context_->GetInstallFolder();
  std::wstring name = version;
  for (int counter = 0; base::PathExists(install_folder.Append(name)); ++counter)
    name = base::StringPrintf(L"%ls_%d", version.c_str(), counter);

  OperationError error;
  if (!step_context_->GetTransaction()->Run(
          std::make_unique<CreateFolderOperation>(install_folder.Append(name)), &error)) {
    LOG(ERROR) << error.text;
    // The path is the folder that the user is told could not be created.
    return SetInstallerError(kResultCannotCreateFolder, "Cannot create the installation subfolder.",
                             error.path);
  }
  VLOG(1) << "Version folder: " << name;
  command_line->AppendSwitchNative(switches::kInstallSubfolder, name);
  return true;
}

bool PackagePreparer::GetPackageVersion(std::wstring* version) {
  const base::FilePath package_folder = step_context_->GetPackageFolder();
  base::Version file_version;
  base::Version internal;
  if (file_version_utils_->GetVersionFromFile(package_folder.Append(kPackageFileName),
                                              &file_version, &internal, nullptr) &&
      file_version.IsValid()) {
    *version = base::UTF8ToWide(file_version.GetString());
    return true;
  }
  // Most packages carry no version resource; that is no failure of the run.
  SetInstallerError(kResultSuccess, "");
  const base::FilePath version_file = package_folder.Append(kPackageVersionFileName);
  if (base::PathExists(version_file)) {
    std::string text;
    if (!base::ReadFileToString(version_file, &text))
      return SetInstallerError(kResultCannotCreateFolder, "Cannot read the package version file");
    if (!base::Version(text).IsValid())
      return SetInstallerError(kResultCannotCreateFolder,
                               "Invalid package version found in package folder " + text);
    *version = base::UTF8ToWide(text);
    return true;
  }
  *version = base::UTF8ToWide(branding::GetFullVersion());
  return true;
}

bool PackagePreparer::CopyUnpackedFiles() {
  const base::FilePath package_folder = step_context_->GetPackageFolder();
  std::vector<std::string> entries;
  if (!GetInstallerUtils()->ReadFilesList(package_folder.Append(kFilesListFileName), &entries))
    return AppendInstallerError("Cannot read debug files list");
  // ReadFilesList puts its lines in front, so the root list is read into a
  // list of its own and appended.
  std::vector<std::string> root_entries;
  if (!GetInstallerUtils()->ReadFilesList(package_folder.Append(kRootFilesListFileName),
                                          &root_entries))
    return AppendInstallerError("Cannot read debug root files list");
  entries.insert(entries.end(), root_entries.begin(), root_entries.end());
  for (const wchar_t* name : {kFilesListFileName, kRootFilesListFileName, kStarterFileName})
    entries.push_back(base::WideToUTF8(name));
  entries.push_back(base::WideToUTF8(GetSetupHelperName()));

  delegate_->OnTotalSteps(static_cast<int>(entries.size()));
  const base::FilePath version_folder = step_context_->GetVersionFolder();
  for (size_t index = 0; index < entries.size(); ++index) {
    const base::FilePath relative = base::FilePath::FromUTF8Unsafe(entries[index]);
    OperationError error;
    // The unpacked package lies in a folder of the user's, and this process
    // may run with more rights: each copy passes this process's own check.
    std::string refusal;
    if (!step_context_->GetTransaction()->Run(
            std::make_unique<CopyFileOperation>(package_folder.Append(relative),
                                                version_folder.Append(relative),
                                                MakeUserFolderFileCheck(relative, &refusal)),
            &error))
      return SetInstallerError(kResultFileCopyFailed,
                               "Cannot copy package file '" + entries[index] + "'\n" + error.text,
                               error.path);
    delegate_->OnStepFinished(kDirectUnpackingStepName, static_cast<int>(index));
  }
  return true;
}

bool PackagePreparer::UnpackPackage(const base::FilePath& version_folder) {
  const base::FilePath package = step_context_->GetPackageFolder().Append(kPackageFileName);
  // The package lies in the user's folder and this process may run with
  // more rights than the user: it checks the package itself, and holds it
  // from that check until it is unpacked so that nothing else takes its
  // place.
  const base::win::ScopedFileHandle held = base::HoldFileUnchanged(package);
  if (!held.is_valid())
    return SetInstallerError(kResultFailed, "Cannot hold the package against changes");
  if (!IsMakersPackage(package))
    return SetInstallerError(kResultFailed, "The package is not the maker's");
  OperationError error;
  // The operation closes the archive once it is unpacked, so the front end
  // can remove the package and its folder while the installation goes on.
  if (!step_context_->GetTransaction()->Run(
          std::make_unique<UnpackArchiveOperation>(package, version_folder, unpacker_.get(), this),
          &error))
    return SetInstallerError(kResultFailed, "Unpack archive operation failed\n" + error.text,
                             error.path);
  return true;
}

// static
bool PackagePreparer::IsMakersPackage(const base::FilePath& package) {
  // A package that this installer carries is covered by the installer's own
  // signature; a downloaded one carries the maker's signature.
  base::FilePath executable;
  if (base::PathService::Get(base::FILE_EXE, &executable) &&
      PayloadManagerImpl(executable).IsPayloadCopy(package)) {
    return true;
  }
  return IsDownloadSignatureAccepted(package);
}

// static
bool PackagePreparer::IsDirectUnpackingStep(std::string_view name) {
  return name == kDirectUnpackingStepName;
}

void PackagePreparer::OnFilesToUnpackCounted(int count) { delegate_->OnTotalSteps(count); }

void PackagePreparer::OnUnpackProgressChanged(int index) {
  delegate_->OnStepFinished(kDirectUnpackingStepName, index);
}

}  // namespace installer
