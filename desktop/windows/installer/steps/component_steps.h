// install_components: runs the installers of the optional components that
// were downloaded beside the package, each only when its signature passes,
// and records those that succeeded in the new status. Runs on the engine's
// sequence and blocks it while each installer runs.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_COMPONENT_STEPS_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_COMPONENT_STEPS_H_

#include <memory>

#include "base/files/file_path.h"
#include "desktop/windows/installer/steps/installer_step.h"

namespace installer {

// The signature checks the step needs of the files it is about to run.
class ComponentSignatureCheck {
 public:
  virtual ~ComponentSignatureCheck() = default;
  // Whether |file| carries a signature at all; false when it cannot be read.
  virtual bool HasEmbeddedSignature(const base::FilePath& file, bool* is_signed) = 0;
  // Whether |file| is signed by the maker.
  virtual bool VerifyFileSignature(const base::FilePath& file) = 0;
};

// The system's Authenticode checks.
std::unique_ptr<ComponentSignatureCheck> CreateComponentSignatureCheck();

class InstallComponentsStep : public InstallerStep {
 public:
  InstallComponentsStep(InstallerStepContext* context,
                        std::unique_ptr<ComponentSignatureCheck> signatures);
  void Run(StepResult* result, int attempt) override;

 private:
  void InstallComponent(const base::FilePath& own_executable, const std::string& entry);
  bool MayRun(const base::FilePath& own_executable, const base::FilePath& installer);

  const std::unique_ptr<ComponentSignatureCheck> signatures_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_COMPONENT_STEPS_H_
