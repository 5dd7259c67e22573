/*
 * Checks that the package's files can be read, moves root files into place, and deletes what
 * earlier versions left. The steps share the context: they read its folders, settings and existing
 * status, and add the files they put in place to the new status. Moves and deletions of root files
 * go through the run's transaction, while each old version is removed in a separate one. The
 * cleanup steps report success whatever happens and only log what they had to leave. Paths read
 * from a status are resolved against their folder first, and entries that do not resolve are
 * passed over.
 */
#include "desktop/windows/installer/steps/package_content_steps.h"

#include <windows.h>

#include <shlobj.h>

#include <memory>
#include <utility>

#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/installation_status_reader.h"
#include "desktop/windows/installer/service/known_folders.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/transactions/delete_file_operation.h"
#include "desktop/windows/installer/service/transactions/move_file_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/firewall_rule.h"
#include "desktop/windows/installer/steps/status_entry_path.h"
#include "desktop/windows/installer/steps/step_names.h"

namespace installer {

namespace {

// Shortcuts that versions with a notification companion left in the Start
// menu.
constexpr wchar_t kCompanionShortcutPattern[] = L"Tarna*Notice Board.lnk";

// The handle alone answers whether the file can be read; a C stream on top
// of it would cost each of the package's files another round of system
// calls, opening and closing.
bool CanOpenForReading(const base::FilePath& path) {
  // A missing file fails because of OPEN_EXISTING, and a folder fails because opening one takes a
  // flag that is not given here. Sharing read and write lets the check pass while another process
  // has the file open for either, provided that process shares reading.
  base::win::ScopedFileHandle file(::CreateFileW(path.value().c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.is_valid();
}

// Where a file of the old-status folder came from, by its name
// ("installation_status.json.1700000000").
InstallationStatusSource OldStatusSource(const base::FilePath& file) {
  // Both patterns need the dot after the extension, so a plain "installation_status.json" is as
  // invalid here as "notes.txt". Only the file name is searched, not the folders above it, and the
  // case has to match.
  const std::wstring name = file.BaseName().value();
  if (name.find(L".json.") != std::wstring::npos) return kStatusSourceRecoveredFromOldFiles;
  if (name.find(L".xml.") != std::wstring::npos) return kStatusSourceLegacyXmlRecoveredFromOldFiles;
  return kStatusSourceInvalid;
}

// Compares text only: "C:\Tarna\2.0\" equals "c:\tarna\2.0", but a short name or a link to the
// same folder does not.
bool SameFolder(const base::FilePath& a, const base::FilePath& b) {
  return base::FilePath::CompareEqualIgnoreCase(a.StripTrailingSeparators().value(),
                                                b.StripTrailingSeparators().value());
}

}  // namespace

VerifyPackageContentsStep::VerifyPackageContentsStep(InstallerStepContext* context,
                                                     std::vector<std::string> files,
                                                     std::vector<std::string> root_files,
                                                     std::vector<std::string> extra_files)
    : InstallerStep(context, step_names::kVerifyPackageContents),
      files_(std::move(files)),
      root_files_(std::move(root_files)),
      extra_files_(std::move(extra_files)) {}

void VerifyPackageContentsStep::Run(StepResult* result, int attempt) {
  // Direct unpacking has already put the normal and root files in the version folder, so they are
  // looked for there. The extra files stay in the package folder in either case.
  const bool direct = context()->IsDirectUnpacking();
  const base::FilePath base_folder = direct ? version_folder() : package_folder();
  std::vector<std::string> unreadable;
  auto check = [&](const base::FilePath& folder, const std::vector<std::string>& list) {
    for (const std::string& entry : list) {
      if (!CanOpenForReading(folder.Append(base::FilePath::FromUTF8Unsafe(entry))))
        unreadable.push_back(entry);
    }
  };
  check(base_folder, files_);
  check(base_folder, root_files_);
  check(package_folder(), extra_files_);
  // Checked only after all three lists, so one message names every unreadable file, in list order.
  if (!unreadable.empty()) {
    *result = StepResult(StepResult::kStepFailed, kResultFailed, {},
                         "Package verification failed, files '" +
                             base::JoinString(unreadable, " ") + "' cannot be opened.");
    return;
  }
  // Reached only when everything could be opened, so a failed check records nothing. Root files
  // are left out because the step that moves them records them.
  if (direct) {
    for (const std::string& entry : files_)
      new_status()->files.push_back(base::FilePath::FromUTF8Unsafe(entry));
  }
  *result = StepResult(StepResult::kStepSucceeded);
}

bool IsMoveFileStepName(std::string_view name) { return name == step_names::kMoveFile; }

MoveFileStep::MoveFileStep(InstallerStepContext* context, const base::FilePath& relative_path)
    : InstallerStep(context, step_names::kMoveFile), relative_path_(relative_path) {}

void MoveFileStep::Run(StepResult* result, int attempt) {
  VLOG(1) << "Moving root file " << relative_path_;
  const base::FilePath install_folder = context()->GetSettingsInstallFolder();
  // The same step object runs again on a retry, so the error of the attempt before has to be
  // cleared.
  error_ = {};
  if (context()->GetTransaction()->Run(
          std::make_unique<MoveFileOperation>(version_folder().Append(relative_path_),
                                              install_folder.Append(relative_path_)),
          &error_)) {
    // Recorded only once the move has worked, so failed attempts add no entry and a retried file
    // is listed once.
    new_status()->root_files.push_back(relative_path_);
    *result = StepResult(StepResult::kStepSucceeded);
    return;
  }
  // The path is the one the move failed on: the file, or a folder it needed.
  *result = StepResult(StepResult::kStepRetryThenFail, kResultFileCopyFailed, error_.path,
                       "Failed moving " + relative_path_.AsUTF8Unsafe() + " to " +
                           install_folder.AsUTF8Unsafe() + " because of error: " + error_.message);
}

RemoveOldRootFilesStep::RemoveOldRootFilesStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kRemoveOldRootFiles) {}

// Success is set before any work, so neither the early return nor a failed deletion can change the
// outcome.
void RemoveOldRootFilesStep::Run(StepResult* result, int attempt) {
  LOG(INFO) << "Removing old files from installation root";
  *result = StepResult(StepResult::kStepSucceeded);
  const InstallationStatus* existing = existing_status();
  if (!existing) return;
  const base::FilePath install_folder = context()->GetInstallFolder();
  for (const base::FilePath& entry : existing->root_files) {
    // The entries come from a status file and may say anything. One such as "..\outside.txt" does
    // not resolve and is skipped, so nothing outside the installation folder is deleted.
    std::optional<base::FilePath> path = ResolveStatusFileEntry(install_folder, entry);
    if (!path) continue;
    InstallerError error;
    // Uses the run's transaction, unlike RemoveOldFilesStep, so these deletions share the fate of
    // the other operations of the run.
    if (!context()->GetTransaction()->Run(
            std::make_unique<DeleteFileOperation>(*path, /*check_in_use=*/false, install_folder),
            &error)) {
      LOG(WARNING) << "Old root file left: " << error.message;
    }
  }
}

RemoveOldFilesStep::RemoveOldFilesStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kRemoveOldFiles) {}

// Walks the old-status folder and removes one old version per status file. Both early returns, for
// a missing folder and for one that is not plain, also skip the shortcut cleanup at the end.
void RemoveOldFilesStep::Run(StepResult* result, int attempt) {
  LOG(INFO) << "Removing installed files.";
  *result = StepResult(StepResult::kStepSucceeded);
  const base::FilePath old_status_folder =
      context()->GetInstallFolder().Append(kOldStatusFolderName);
  if (!base::DirectoryExists(old_status_folder)) {
    VLOG(1) << "No old status files found.";
    return;
  }
  // Copies are deleted from it by name.
  if (!IsPlainFolder(old_status_folder)) {
    LOG(WARNING) << "Leaving " << old_status_folder
                 << " alone: it is not a folder of the installation";
    return;
  }
  base::FileEnumerator enumerator(old_status_folder, false, base::FileEnumerator::FILES);
  for (base::FilePath file = enumerator.Next(); !file.empty(); file = enumerator.Next()) {
    // A status file goes only after its version was dealt with. One that is kept can be tried
    // again by a later run.
    if (RemoveFilesOf(file)) {
      VLOG(1) << "Deleting " << file;
      base::DeleteFile(file);
    }
  }
  // Takes the folder away only if nothing is left in it; a kept status or an unrelated file keeps
  // it.
  base::DeleteEmptyFolder(old_status_folder);
  RemoveStaleCompanionShortcuts();
}

// Every check before the deletions returns false, which keeps the status file: an unknown name,
// unreadable or invalid text, a subfolder that does not resolve (".." for one), or a version still
// in use.
bool RemoveOldFilesStep::RemoveFilesOf(const base::FilePath& status_file) {
  const InstallationStatusSource source = OldStatusSource(status_file);
  if (source == kStatusSourceInvalid) return false;
  std::string text;
  if (!ReadStatusFileText(status_file, &text)) {
    VLOG(1) << "Cannot load an old file to string: " << status_file;
    return false;
  }
  std::unique_ptr<InstallationStatusReader> reader = CreateInstallationStatusReader(source);
  std::unique_ptr<InstallationStatus> status = reader ? reader->Read(text, source) : nullptr;
  if (!status) {
    VLOG(1) << "Found invalid old status file: " << status_file;
    return false;
  }
  VLOG(1) << "Found old status file: " << status_file;

  const base::FilePath install_folder = context()->GetInstallFolder();
  std::optional<base::FilePath> version_folder =
      ResolveStatusSubfolder(install_folder, status->subfolder);
  if (!version_folder) return false;
  if (IsVersionFolderInUse(*version_folder)) {
    // A reinstallation of the same version, or a status copy of the version
    // being upgraded: its files are the ones this run puts in place.
    VLOG(1) << "Keeping the files of the version in use: " << *version_folder;
    return false;
  }

  const bool uninstall = settings().operation == InstallOperation::kUninstall;
  Transaction own_transaction;
  bool removed = true;
  for (const base::FilePath& entry : status->files) {
    std::optional<base::FilePath> path = ResolveStatusFileEntry(*version_folder, entry);
    // Skipping an entry does not clear |removed|, so a status with some unusable entries can still
    // be deleted once its usable ones are gone.
    if (!path) continue;
    InstallerError error;
    if (own_transaction.Run(
            std::make_unique<DeleteFileOperation>(*path, /*check_in_use=*/true, install_folder),
            &error)) {
      continue;
    }
    LOG(WARNING) << "Old file left: " << error.message;
    // An uninstallation removes what it can; an upgrade keeps an old version
    // whole until all of it can go, so that its status stays true.
    if (!uninstall) {
      // Puts back what was deleted so far. With a.dll, b.exe and c.dll listed and b.exe locked,
      // a.dll returns and c.dll is never tried. An uninstallation goes on to c.dll instead, and
      // still returns true although b.exe remains.
      own_transaction.RollbackAll();
      removed = false;
      break;
    }
  }
  // The old version's browser no longer needs, or has, a way through.
  if (GetSecurityUtils()->IsUserAdmin(false)) {
    UpdateFirewallRule(version_folder->Append(base::UTF8ToWide(GetBrowserExeName())),
                       /*remove=*/true);
  }
  own_transaction.Commit();
  return removed;
}

// With 3.0 being installed over 2.0, both of these are in use and 1.0 is not. The folder this run
// installs to is protected in every operation, the existing version's only in an upgrade: an
// uninstallation has no reason to keep it.
bool RemoveOldFilesStep::IsVersionFolderInUse(const base::FilePath& folder) const {
  if (SameFolder(folder, version_folder())) return true;
  const InstallationStatus* existing = existing_status();
  if (settings().operation != InstallOperation::kUpgrade || !existing) return false;
  std::optional<base::FilePath> existing_folder =
      ResolveStatusSubfolder(context()->GetInstallFolder(), existing->subfolder);
  // An existing installation whose folder cannot be told keeps every old
  // version's files.
  return !existing_folder || SameFolder(folder, *existing_folder);
}

// Looks only at the top level of the user's Programs folder, for names such as "Tarna Notice
// Board.lnk". A shortcut that cannot be deleted is left without a word.
void RemoveOldFilesStep::RemoveStaleCompanionShortcuts() {
  base::FilePath programs;
  if (!GetKnownFolderPath(FOLDERID_Programs, CSIDL_PROGRAMS, &programs, false)) return;
  base::FileEnumerator enumerator(programs, false, base::FileEnumerator::FILES,
                                  kCompanionShortcutPattern);
  for (base::FilePath file = enumerator.Next(); !file.empty(); file = enumerator.Next())
    base::DeleteFile(file);
}

}  // namespace installer
