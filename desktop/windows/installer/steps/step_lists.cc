/*
 * Turns the operation in the run's settings into the ordered list of steps that carry it out.
 * BuildStepList() picks a table of StepKind values and, where files are to be copied, first reads
 * the list files; AppendSteps() then walks the table and creates the steps in its order. The lists
 * are read and checked before a step is appended, so a bad list leaves the caller's step list as
 * it was.
 */
#include "desktop/windows/installer/steps/step_lists.h"

#include <algorithm>
#include <span>

#include "base/files/contained_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/common/taskband_utils_impl.h"
#include "desktop/windows/installer/result/installer_error.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/steps/clean_registry_step.h"
#include "desktop/windows/installer/steps/component_steps.h"
#include "desktop/windows/installer/steps/copy_file_steps.h"
#include "desktop/windows/installer/steps/delete_file_step.h"
#include "desktop/windows/installer/steps/downloadable_resource_steps.h"
#include "desktop/windows/installer/steps/finalize_step.h"
#include "desktop/windows/installer/steps/install_helper_step.h"
#include "desktop/windows/installer/steps/installer_prefs_steps.h"
#include "desktop/windows/installer/steps/package_content_steps.h"
#include "desktop/windows/installer/steps/register_protocol_handlers_step.h"
#include "desktop/windows/installer/steps/setup_file_and_protocol_handlers_step.h"
#include "desktop/windows/installer/steps/setup_registry_step.h"
#include "desktop/windows/installer/steps/shortcut_steps.h"
#include "desktop/windows/installer/steps/status_file_steps.h"
#include "desktop/windows/installer/steps/uninstall_steps.h"
#include "desktop/windows/installer/utils/installer_utils.h"

namespace installer {

namespace {

// A kind is not the same as a step: kCopyFiles and kRootFiles give one step per listed file, and
// kDeleteListFiles gives two or none. A new kind needs a case in AppendSteps(); the switch there
// has no default, so a kind without a case would add nothing.
enum class StepKind {
  kVerifyDownloadableResources,
  kVerifyPackageContents,
  kRemoveOldFiles,
  // One copy per entry of the copied files list.
  kCopyFiles,
  // Removal of the two list files, when running from the version folder.
  kDeleteListFiles,
  kRemoveOldRootFiles,
  // One move (when running from the version folder) or copy per root file.
  kRootFiles,
  kStarterCopy,
  kInstallTrackingData,
  kPrefDefaultOverridesCopy,
  kInstallHelper,
  kCleanRegistry,
  kSetupRegistry,
  kInstallShortcuts,
  kUpdateShortcuts,
  kRemoveShortcuts,
  kInstallComponents,
  kSetupFileAndProtocolHandlers,
  kFinalize,
  kUninstallFinalize,
  kUninstallComponents,
  kUninstallCleanup,
  kRegisterProtocolHandlers,
  kWriteInstallerPrefs,
  kMoveOldStatus,
  kWriteInstallationStatus,
  kUpdateInstallationStatus,
  kDeleteMinimalInstallFile,
};

// The status is stored only after files, registry, shortcuts and components have had their turn,
// so a run that stops earlier does not get as far as storing a new one.
constexpr StepKind kInstallSteps[] = {
    StepKind::kVerifyDownloadableResources,
    StepKind::kVerifyPackageContents,
    StepKind::kCopyFiles,
    StepKind::kDeleteListFiles,
    StepKind::kRootFiles,
    StepKind::kStarterCopy,
    StepKind::kInstallTrackingData,
    StepKind::kPrefDefaultOverridesCopy,
    StepKind::kInstallHelper,
    StepKind::kSetupRegistry,
    StepKind::kInstallShortcuts,
    StepKind::kWriteInstallerPrefs,
    StepKind::kInstallComponents,
    StepKind::kWriteInstallationStatus,
    StepKind::kSetupFileAndProtocolHandlers,
    StepKind::kFinalize,
};

// The steps of an installation plus those that deal with the earlier version: its files, root
// files, registry entries and status, with shortcuts updated rather than installed. kMoveOldStatus
// has to stay ahead of kWriteInstallationStatus, which replaces the file that it keeps.
constexpr StepKind kUpgradeSteps[] = {
    StepKind::kVerifyDownloadableResources,
    StepKind::kVerifyPackageContents,
    StepKind::kRemoveOldFiles,
    StepKind::kCopyFiles,
    StepKind::kDeleteListFiles,
    StepKind::kRemoveOldRootFiles,
    StepKind::kRootFiles,
    StepKind::kStarterCopy,
    StepKind::kInstallTrackingData,
    StepKind::kPrefDefaultOverridesCopy,
    StepKind::kInstallHelper,
    StepKind::kCleanRegistry,
    StepKind::kSetupRegistry,
    StepKind::kUpdateShortcuts,
    StepKind::kWriteInstallerPrefs,
    StepKind::kMoveOldStatus,
    StepKind::kInstallComponents,
    StepKind::kWriteInstallationStatus,
    StepKind::kSetupFileAndProtocolHandlers,
    StepKind::kFinalize,
};

// None of these kinds reads the package lists, so BuildStepList() can leave them empty for an
// uninstallation.
constexpr StepKind kUninstallSteps[] = {
    StepKind::kCleanRegistry,  StepKind::kRemoveShortcuts,     StepKind::kUninstallFinalize,
    StepKind::kRemoveOldFiles, StepKind::kUninstallComponents, StepKind::kUninstallCleanup,
};

constexpr StepKind kRegisterProtocolHandlersSteps[] = {
    StepKind::kRegisterProtocolHandlers,
    StepKind::kWriteInstallerPrefs,
};

// The run only adds files to an installation that stays, so it extends the stored status with
// kUpdateInstallationStatus; storing this run's own status instead would forget the files it did
// not copy.
constexpr StepKind kFixResourcesSteps[] = {
    StepKind::kVerifyDownloadableResources,
    StepKind::kCopyFiles,
    StepKind::kUpdateInstallationStatus,
    StepKind::kDeleteMinimalInstallFile,
};

// The package's lists, as the builders read them.
struct PackageLists {
  // |copied| starts out pointing at |files| of the same object, so this struct must be handed on
  // by reference or pointer: a copy would still point into the original. Being a pointer, it also
  // sees what is read into |files| later.
  std::vector<std::string> files;
  std::vector<std::string> root_files;
  std::vector<std::string> extra_files;
  // The files the copy steps copy.
  const std::vector<std::string>* copied = &files;
  // Whether those are the files the front end placed beside the package,
  // named by its own list, rather than the package's.
  bool copied_are_additional = false;
};

// Lines of a list file name files that are written into our folders.
bool CheckEntries(const std::vector<std::string>& entries, const base::FilePath& list_file) {
  // Stops at the first entry that is not a contained relative path and fails the whole list,
  // naming the entry and the list file in the error.
  for (const std::string& entry : entries) {
    if (!base::IsContainedRelativePath(base::UTF8ToWide(entry))) {
      return SetInstallerError(kResultCorruptedPayload,
                               "Unsafe entry '" + entry + "' in " + list_file.AsUTF8Unsafe(),
                               list_file.value());
    }
  }
  return true;
}

bool ReadListFile(const base::FilePath& list_file, std::vector<std::string>* entries) {
  // The entries are checked only after a successful read. On false |entries| may already hold
  // lines, so callers must not go on with it.
  return GetInstallerUtils()->ReadFilesList(list_file, entries) &&
         CheckEntries(*entries, list_file);
}

// The list that a process on an unpacked package copies besides the
// archive's own: read only when such a list is there to read.
bool ReadExtraFilesList(InstallerStepContext* context, std::vector<std::string>* files) {
  const base::FilePath list_file = context->GetPackageFolder().Append(kFilesListFileName);
  // Without direct unpacking, the list in the package folder is the normal one, which
  // ReadPackageLists() reads through ListFolder(); reading it here as well would take the
  // package's own files for extra ones. A missing list is no error and leaves |files| as it was.
  if (context->GetSettings().inside_package || !context->IsDirectUnpacking() ||
      !base::PathExists(list_file)) {
    return true;
  }
  return ReadListFile(list_file, files);
}

// Whether a file that the service added beside the package would take the
// place of one of the package's own: under its listed name in any case, or
// under another name that the file system resolves to it (a short 8.3 name,
// trailing dots). The browser loads what lies in its folder, so partner
// content must never stand in for a part of it.
bool TakesThePlaceOfAPackageFile(InstallerStepContext* context, const PackageLists& lists,
                                 const std::string& extra) {
  // Lists may use either slash, so both sides are normalised before the comparison: "Res/A.pak"
  // and "res\a.pak" count as the same file.
  const base::FilePath name = base::FilePath::FromUTF8Unsafe(extra).NormalizePathSeparators();
  auto same = [&name](const std::string& own) {
    return base::FilePath::CompareEqualIgnoreCase(
        name.value(), base::FilePath::FromUTF8Unsafe(own).NormalizePathSeparators().value());
  };
  // The lookup on disk catches aliases that only the file system resolves. It rejects a name for
  // anything found under it in the version folder, listed or not.
  return std::ranges::any_of(lists.files, same) || std::ranges::any_of(lists.root_files, same) ||
         base::PathExists(context->GetVersionFolder().Append(name));
}

// Whether a file that the service added is one that Windows reads when it
// loads a file of the package from beside it ("tarna.exe.local").
bool SteersLoadingOfAPackageFile(const PackageLists& lists, const std::string& extra) {
  const std::wstring name = base::UTF8ToWide(extra);
  auto steers = [&name](const std::string& own) {
    return base::SteersLoadingOf(name, base::UTF8ToWide(own));
  };
  return std::ranges::any_of(lists.files, steers) || std::ranges::any_of(lists.root_files, steers);
}

void DropExtraFilesOfThePackage(InstallerStepContext* context, PackageLists* lists) {
  // The predicate runs while |extra_files| is being erased from, so it may read |files| and
  // |root_files| but not |extra_files|. A dropped file is logged and the run goes on with the
  // rest.
  std::erase_if(lists->extra_files, [context, lists](const std::string& extra) {
    const char* problem = nullptr;
    if (TakesThePlaceOfAPackageFile(context, *lists, extra))
      problem = "would replace a file of the package";
    else if (SteersLoadingOfAPackageFile(*lists, extra))
      problem = "would steer how Windows loads a file of the package";
    if (!problem) return false;
    LOG(ERROR) << "Skipping additional file \"" << extra << "\": the name " << problem;
    return true;
  });
}

base::FilePath ListFolder(InstallerStepContext* context) {
  return context->IsDirectUnpacking() ? context->GetVersionFolder() : context->GetPackageFolder();
}

bool ReadPackageLists(InstallerStepContext* context, const char* files_failure,
                      const char* root_files_failure, PackageLists* lists) {
  const base::FilePath folder = ListFolder(context);
  // Errors build up in layers: the reader sets the cause, ReadFilesList() adds which list it was,
  // and the caller's text follows. For an upgrade the caller's texts for both lists are the same,
  // so the middle layer tells the lists apart.
  if (!ReadFilesList(folder, &lists->files)) return AppendInstallerError(files_failure);
  if (!ReadRootFilesList(folder, &lists->root_files))
    return AppendInstallerError(root_files_failure);
  if (!ReadExtraFilesList(context, &lists->extra_files))
    return AppendInstallerError("Cannot read extra files list");
  // Has to come after all the lists are read: compared with lists that are still empty, a clashing
  // name could pass.
  DropExtraFilesOfThePackage(context, lists);
  // A process running from the version folder gets no copy steps for the package's own files, just
  // for the extra ones. With 300 package files and 2 extra, that is 2 AdditionalFileCopyStep
  // objects; a run from elsewhere gets 300 InstallFileCopyStep objects.
  if (context->IsRunningFromVersionFolder()) {
    lists->copied = &lists->extra_files;
    lists->copied_are_additional = true;
  }
  return true;
}

void AppendSteps(std::span<const StepKind> kinds, InstallerStepContext* context,
                 const PackageLists& lists, std::wstring* uninstall_key_name, StepList* steps) {
  auto add = [steps](std::unique_ptr<InstallerStep> step) { steps->push_back(std::move(step)); };
  // Asked once, so that deleting the list files and choosing between move and copy follow the same
  // answer.
  const bool from_version_folder = context->IsRunningFromVersionFolder();
  for (StepKind kind : kinds) {
    switch (kind) {
      case StepKind::kVerifyDownloadableResources:
        add(std::make_unique<VerifyDownloadableResourcesStep>(context));
        break;
      case StepKind::kVerifyPackageContents:
        add(std::make_unique<VerifyPackageContentsStep>(context, lists.files, lists.root_files,
                                                        lists.extra_files));
        break;
      case StepKind::kRemoveOldFiles:
        add(std::make_unique<RemoveOldFilesStep>(context));
        break;
      case StepKind::kCopyFiles:
        for (const std::string& file : *lists.copied) {
          const base::FilePath path = base::FilePath::FromUTF8Unsafe(file);
          if (lists.copied_are_additional)
            add(std::make_unique<AdditionalFileCopyStep>(context, path));
          else
            add(std::make_unique<InstallFileCopyStep>(context, path));
        }
        break;
      case StepKind::kDeleteListFiles:
        // The lists are already in memory by the time a step runs, so deleting the files takes
        // nothing away from the root file steps that follow.
        if (from_version_folder) {
          add(std::make_unique<DeleteFileStep>(
              context, context->GetVersionFolder().Append(kFilesListFileName)));
          add(std::make_unique<DeleteFileStep>(
              context, context->GetVersionFolder().Append(kRootFilesListFileName)));
        }
        break;
      case StepKind::kRemoveOldRootFiles:
        add(std::make_unique<RemoveOldRootFilesStep>(context));
        break;
      case StepKind::kRootFiles:
        for (const std::string& file : lists.root_files) {
          const base::FilePath path = base::FilePath::FromUTF8Unsafe(file);
          if (from_version_folder)
            add(std::make_unique<MoveFileStep>(context, path));
          else
            add(std::make_unique<RootFileCopyStep>(context, path));
        }
        break;
      case StepKind::kStarterCopy:
        add(std::make_unique<StarterCopyStep>(context));
        break;
      case StepKind::kInstallTrackingData:
        add(std::make_unique<InstallTrackingDataStep>(context));
        break;
      case StepKind::kPrefDefaultOverridesCopy:
        add(std::make_unique<PrefDefaultOverridesCopyStep>(context));
        break;
      case StepKind::kInstallHelper:
        add(std::make_unique<InstallHelperStep>(context));
        break;
      case StepKind::kCleanRegistry:
        add(std::make_unique<CleanRegistryStep>(context));
        break;
      case StepKind::kSetupRegistry:
        // Only the install and upgrade tables hold this kind, so for the other operations the
        // caller's string is left untouched.
        add(std::make_unique<SetupRegistryStep>(context, uninstall_key_name));
        break;
      case StepKind::kRegisterProtocolHandlers:
        add(std::make_unique<RegisterProtocolHandlersStep>(context));
        break;
      case StepKind::kWriteInstallerPrefs:
        add(std::make_unique<WriteInstallerPrefsStep>(context));
        break;
      case StepKind::kMoveOldStatus:
        add(std::make_unique<MoveOldStatusStep>(context));
        break;
      case StepKind::kWriteInstallationStatus:
        add(std::make_unique<WriteInstallationStatusStep>(context));
        break;
      case StepKind::kUpdateInstallationStatus:
        add(std::make_unique<UpdateInstallationStatusStep>(context));
        break;
      // Each shortcut step owns the taskbar service it pins through.
      case StepKind::kInstallShortcuts:
        add(std::make_unique<InstallShortcutsStep>(context, std::make_unique<TaskbandUtilsImpl>()));
        break;
      case StepKind::kUpdateShortcuts:
        add(std::make_unique<UpdateShortcutsStep>(context, std::make_unique<TaskbandUtilsImpl>()));
        break;
      case StepKind::kRemoveShortcuts:
        add(std::make_unique<RemoveShortcutsStep>(context, std::make_unique<TaskbandUtilsImpl>()));
        break;
      case StepKind::kInstallComponents:
        add(std::make_unique<InstallComponentsStep>(context, CreateComponentSignatureCheck()));
        break;
      case StepKind::kSetupFileAndProtocolHandlers:
        add(std::make_unique<SetupFileAndProtocolHandlersStep>(context));
        break;
      case StepKind::kFinalize:
        add(std::make_unique<FinalizeStep>(context));
        break;
      case StepKind::kUninstallFinalize:
        add(std::make_unique<UninstallFinalizeStep>(context));
        break;
      case StepKind::kUninstallComponents:
        add(std::make_unique<UninstallComponentsStep>(context));
        break;
      case StepKind::kUninstallCleanup:
        add(std::make_unique<UninstallCleanupStep>(context));
        break;
      case StepKind::kDeleteMinimalInstallFile:
        add(std::make_unique<DeleteMinimalInstallFileStep>(context));
        break;
    }
  }
}

}  // namespace

bool ReadFilesList(const base::FilePath& folder, std::vector<std::string>* files) {
  if (!ReadListFile(folder.Append(kFilesListFileName), files))
    return AppendInstallerError("Normal files list");
  // An empty list is an error even though it was read without trouble, since there would be
  // nothing to copy. The root files list has no such rule: when empty, it simply adds no steps.
  if (files->empty()) return SetInstallerError(kResultFailed, "No files in normal files list");
  return true;
}

bool ReadRootFilesList(const base::FilePath& folder, std::vector<std::string>* files) {
  if (!ReadListFile(folder.Append(kRootFilesListFileName), files))
    return AppendInstallerError("Root files list");
  return true;
}

// Returns false only when a list could not be read, failed its check or, for the normal list, was
// empty. |steps| is then unchanged and the installer error says which list it was.
bool BuildStepList(InstallerStepContext* context, std::wstring* uninstall_key_name,
                   StepList* steps) {
  PackageLists lists;
  switch (context->GetSettings().operation) {
    case InstallOperation::kInstall:
      if (!ReadPackageLists(context, "Cannot read standard files list",
                            "Cannot read root files list", &lists)) {
        return false;
      }
      AppendSteps(kInstallSteps, context, lists, uninstall_key_name, steps);
      return true;
    case InstallOperation::kUpgrade:
      if (!ReadPackageLists(context, "Schedule upgrade steps", "Schedule upgrade steps", &lists))
        return false;
      AppendSteps(kUpgradeSteps, context, lists, uninstall_key_name, steps);
      return true;
    case InstallOperation::kUninstall:
      // |lists| is still empty here and in the next case; their tables hold no kind that looks at
      // it.
      AppendSteps(kUninstallSteps, context, lists, uninstall_key_name, steps);
      return true;
    case InstallOperation::kRegisterProtocolHandlers:
      AppendSteps(kRegisterProtocolHandlersSteps, context, lists, uninstall_key_name, steps);
      return true;
    case InstallOperation::kFixDownloadableResources:
      // The resources to put in place are those the fetcher placed, which
      // it lists in the package folder; the version folder's own list went
      // when that version was installed.
      if (!ReadFilesList(context->GetPackageFolder(), &lists.files))
        return AppendInstallerError("Schedule fix downloadable resources failed");
      // |copied| still points at |files|, so the resources just read are what gets copied; the
      // flag makes them AdditionalFileCopyStep objects. A list of de.pak and fr.pak gives two copy
      // steps between the verification and the status update.
      lists.copied_are_additional = true;
      AppendSteps(kFixResourcesSteps, context, lists, uninstall_key_name, steps);
      return true;
    default:
      // An operation without a table is not an error: the result is true and |steps| stays as it
      // was.
      return true;
  }
}

}  // namespace installer
