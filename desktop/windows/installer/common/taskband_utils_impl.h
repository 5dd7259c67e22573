// The system's taskbar pinning: the shell's pin verb before Windows 10, the
// product's own helper program from Windows 10 on. Used on the engine's
// thread, which must have initialised COM.
#ifndef DESKTOP_WINDOWS_INSTALLER_COMMON_TASKBAND_UTILS_IMPL_H_
#define DESKTOP_WINDOWS_INSTALLER_COMMON_TASKBAND_UTILS_IMPL_H_

#include "base/win/windows_version.h"
#include "desktop/windows/installer/service/taskband_utils.h"

namespace installer {

// The modes of TaskbandUtils::PinToTaskbar.
inline constexpr int kPinAlways = 0;
// At most once in 182 days: the first call only starts the period.
inline constexpr int kPinTwiceAYear = 2;

class TaskbandUtilsImpl : public TaskbandUtils {
 public:
  // Pins as is right for Windows |version|.
  explicit TaskbandUtilsImpl(base::win::Version version = base::win::GetVersion());

  bool PinToTaskbar(const base::FilePath& helper_folder, const base::FilePath& shortcut,
                    int mode) override;
  bool UnpinFromTaskbar(const base::FilePath& shortcut) override;
  // True when a pin was added to |shortcuts|.
  bool FindPinnedShortcuts(const base::FilePath& target, const std::wstring& app_id,
                           const BY_HANDLE_FILE_INFORMATION* target_information,
                           std::vector<base::FilePath>* shortcuts) override;

 private:
  bool Pin(const base::FilePath& helper_folder, const base::FilePath& shortcut);
  bool PinWithHelper(const base::FilePath& helper_folder, const base::FilePath& shortcut);

  const base::win::Version version_;
};

// The registry value that records when the last twice-a-year pin (or the
// start of its period) happened, under HKEY_CURRENT_USER\Software\<company>.
std::wstring GetLastPinValueName();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_COMMON_TASKBAND_UTILS_IMPL_H_
