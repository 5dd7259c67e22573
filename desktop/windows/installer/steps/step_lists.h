// The step list of each operation. A list is a table of step kinds, walked
// in order; a kind may stand for several steps (one copy per listed file) or
// for none (the list files are removed only when the installer runs from the
// version folder). Called on the engine's sequence before the run starts.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_STEP_LISTS_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_STEP_LISTS_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

using StepList = std::vector<std::unique_ptr<InstallerStep>>;

// Builds the steps for |context|'s operation into |steps|. False, with the
// reason in the error record, when the package's file lists cannot be used.
using StepListBuilder = std::function<bool(InstallerStepContext* context,
                                           std::wstring* uninstall_key_name, StepList* steps)>;

bool BuildStepList(InstallerStepContext* context, std::wstring* uninstall_key_name,
                   StepList* steps);

// The package's list of version-folder files in |folder|. An empty list, a
// list that cannot be read and an entry that could reach outside the version
// folder are failures, recorded in the error record.
bool ReadFilesList(const base::FilePath& folder, std::vector<std::string>* files);
// The same for the root files list, which may be empty.
bool ReadRootFilesList(const base::FilePath& folder, std::vector<std::string>* files);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_STEP_LISTS_H_
