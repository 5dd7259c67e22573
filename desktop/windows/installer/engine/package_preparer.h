// Turns the package that the front end fetched into this run's version
// folder inside the installation folder: unpacks the archive, or, for an
// unpacked package, copies the files its lists name. Everything it creates
// is an operation of the run's transaction, so a failed run removes it
// again. Progress is reported as steps named "direct_unpacking". Lives on
// the engine's sequence.
#ifndef DESKTOP_WINDOWS_INSTALLER_ENGINE_PACKAGE_PREPARER_H_
#define DESKTOP_WINDOWS_INSTALLER_ENGINE_PACKAGE_PREPARER_H_

#include <memory>
#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "desktop/windows/installer/lzma_util/unpack_progress_observer.h"

namespace base {
class CommandLine;
}

namespace installer {

class FileVersionUtils;
class InstallerStepContext;
class LzmaUtil;

// The name under which unpacking is reported as progress steps.
inline constexpr char kDirectUnpackingStepName[] = "direct_unpacking";

class PackagePreparerDelegate {
 public:
  virtual ~PackagePreparerDelegate() = default;
  virtual void OnTotalSteps(int count) = 0;
  virtual void OnStepFinished(std::string_view name, int steps_done) = 0;
};

class PackagePreparer : public UnpackProgressObserver {
 public:
  // |step_context| and |delegate| are not owned and must outlive the
  // preparer.
  PackagePreparer(std::unique_ptr<FileVersionUtils> file_version_utils,
                  std::unique_ptr<LzmaUtil> unpacker, InstallerStepContext* step_context,
                  PackagePreparerDelegate* delegate);
  PackagePreparer(const PackagePreparer&) = delete;
  PackagePreparer& operator=(const PackagePreparer&) = delete;
  ~PackagePreparer() override;

  // Creates the version folder and fills it. |command_line| (this process's)
  // gains --install-subfolder. False with the error record filled.
  bool Prepare(base::CommandLine* command_line);

  // Chooses a version folder name that is not taken yet, creates the folder
  // and records its name as --install-subfolder on |command_line|. Nothing
  // to do for runs that install no package, or when the switch is there.
  bool CreateInstallSubfolder(base::CommandLine* command_line);
  bool CopyUnpackedFiles();
  bool UnpackPackage(const base::FilePath& version_folder);

  // Whether |name| is one of the progress steps of unpacking, which the
  // statistics leave out.
  static bool IsDirectUnpackingStep(std::string_view name);

  // UnpackProgressObserver:
  void OnFilesToUnpackCounted(int count) override;
  void OnUnpackProgressChanged(int index) override;

 private:
  // The package's version: its file's version resource, else the
  // "package_version" file, else this installer's own. False (error record
  // filled) when the version file is unreadable or not a version.
  bool GetPackageVersion(std::wstring* version);
  // Whether |package| is the maker's: this installer's own payload, or
  // signed as the downloaded package must be.
  static bool IsMakersPackage(const base::FilePath& package);

  std::unique_ptr<FileVersionUtils> file_version_utils_;
  std::unique_ptr<LzmaUtil> unpacker_;
  InstallerStepContext* const step_context_;
  PackagePreparerDelegate* const delegate_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_ENGINE_PACKAGE_PREPARER_H_
