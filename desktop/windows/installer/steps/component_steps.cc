#include "desktop/windows/installer/steps/component_steps.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/contained_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/process/launch.h"
#include "base/process/process.h"
#include "base/strings/string_split.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/folder_details/installation_folder_details.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/signature_check.h"
#include "desktop/windows/installer/steps/component_installer.h"
#include "desktop/windows/installer/steps/step_names.h"

namespace installer {
namespace {

std::vector<std::string> Split(const std::string& text, const char* separator) {
  return base::SplitString(text, separator, base::WhitespaceHandling::kTrim,
                           base::SplitResult::kNonEmpty);
}

bool IsRecorded(const std::vector<ComponentRecord>& records, const std::string& name) {
  return std::any_of(records.begin(), records.end(),
                     [&name](const ComponentRecord& record) { return record.name == name; });
}

class SystemSignatureCheck : public ComponentSignatureCheck {
 public:
  bool HasEmbeddedSignature(const base::FilePath& file, bool* is_signed) override {
    return installer::HasEmbeddedSignature(file, is_signed);
  }
  bool VerifyFileSignature(const base::FilePath& file) override {
    return installer::VerifyFileSignature(file, nullptr);
  }
};

}  // namespace

std::unique_ptr<ComponentSignatureCheck> CreateComponentSignatureCheck() {
  return std::make_unique<SystemSignatureCheck>();
}

InstallComponentsStep::InstallComponentsStep(InstallerStepContext* context,
                                             std::unique_ptr<ComponentSignatureCheck> signatures)
    : InstallerStep(context, step_names::kInstallComponents), signatures_(std::move(signatures)) {}

void InstallComponentsStep::Run(StepResult* result, int attempt) {
  *result = StepResult(StepResult::kStepSucceeded);
  LOG(INFO) << "Installing Components";
  const InstallationStatus* existing = folder_details()->GetStatusRecord();
  if (settings().operation == InstallOperation::kUpgrade && existing && existing != new_status()) {
    new_status()->components = existing->components;
  }

  base::FilePath own_executable;
  const base::CommandLine& command_line = *base::CommandLine::ForCurrentProcess();
  if (!base::PathService::Get(base::FILE_EXE, &own_executable) ||
      !command_line.HasSwitch(switches::kComponents)) {
    return;
  }
  const std::string components =
      base::WideToUTF8(command_line.GetSwitchValueNative(switches::kComponents));
  LOG(INFO) << "Components present : " << components;
  for (const std::string& entry : Split(components, "|")) InstallComponent(own_executable, entry);
}

void InstallComponentsStep::InstallComponent(const base::FilePath& own_executable,
                                             const std::string& entry) {
  LOG(INFO) << "Processing component " << entry;
  const std::vector<std::string> parts = Split(entry, ":");
  // Both name a folder of ours: neither may lead anywhere else.
  if (parts.size() != 2 || !IsValidComponentName(parts[0]) ||
      !base::IsContainedRelativePath(base::UTF8ToWide(parts[1]))) {
    LOG(ERROR) << "Unusable component entry " << entry;
    return;
  }
  const std::string& name = parts[0];
  const base::FilePath folder = package_folder().DirName().Append(base::UTF8ToWide(parts[1]));
  const base::FilePath first_choice =
      folder.Append(base::UTF8ToWide(name) + kComponentInstallerSuffix);
  const base::FilePath installer = GetComponentInstallerPath(folder, name);
  if (installer != first_choice) {
    LOG(INFO) << "Rewriting component installer name from " << first_choice;
    LOG(INFO) << "to: " << installer;
  }
  if (!base::PathExists(installer)) {
    LOG(ERROR) << "Component installer does not exist " << installer;
    return;
  }
  // The backend may run elevated while the folder is the user's: from its
  // check to its end, the installer is held so that nobody can put another
  // program in its place.
  const base::win::ScopedFileHandle held = base::HoldFileUnchanged(installer);
  if (!held.is_valid()) {
    LOG(ERROR) << "Component installer cannot be held against changes " << installer;
    return;
  }
  if (!MayRun(own_executable, installer)) return;

  const base::FilePath component_folder = *GetComponentFolder(folder_details()->GetPath(), name);
  LOG(INFO) << "Running component installer";
  const base::Process process = base::LaunchProcess(
      MakeComponentInstallCommandLine(installer, component_folder, settings().copy_only,
                                      settings().all_users),
      base::LaunchOptions());
  // An installer that never ran installed nothing.
  if (!process.IsValid()) {
    LOG(ERROR) << "Component installer could not be started " << installer;
    return;
  }
  int exit_code = -1;
  process.WaitForExit(&exit_code);
  LOG(INFO) << "Component installer returned " << exit_code;
  if (exit_code != 0) return;
  std::vector<ComponentRecord>& records = new_status()->components;
  if (settings().operation == InstallOperation::kUpgrade && IsRecorded(records, name)) return;
  records.push_back({name, component_folder});
}

// An unsigned build checks nothing it runs; a signed one runs only what the
// maker signed.
bool InstallComponentsStep::MayRun(const base::FilePath& own_executable,
                                   const base::FilePath& installer) {
  bool own_signed = false;
  if (signatures_->HasEmbeddedSignature(own_executable, &own_signed) && !own_signed) return true;
  if (signatures_->VerifyFileSignature(installer)) return true;
  LOG(ERROR) << "Signature error for component installer " << own_executable
             << " signed = " << own_signed << " " << installer
             << " signed = " << signatures_->VerifyFileSignature(installer);
  return false;
}

}  // namespace installer
