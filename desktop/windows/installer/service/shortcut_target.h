// Whether a shortcut points at a given file: by its path, whatever the case of
// its letters, or by the file's identity (its volume and index), and with the
// path that a 32-bit process reads for a target in the native Program Files
// mapped back. Stateless; IsShortcutTo resolves the shortcut through the
// shell, so its thread must have initialised COM.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_SHORTCUT_TARGET_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_SHORTCUT_TARGET_H_

#include <windows.h>

#include "base/files/file_path.h"

namespace installer {

// The file's volume and index; false when it cannot be opened.
bool GetFileInformation(const base::FilePath& path, BY_HANDLE_FILE_INFORMATION* information);

// Whether |shortcut| points at |expected_target|: by path, ignoring case, or,
// when |target_information| is given, by being the same file.
bool IsShortcutTo(const base::FilePath& shortcut, const base::FilePath& expected_target,
                  const BY_HANDLE_FILE_INFORMATION* target_information);

// A 32-bit process reads the target of a shortcut to the native Program Files
// as "Program Files (x86)". When |expected_target| lies in the native folder
// and the shortcut file itself names it, the resolved target is mapped back.
base::FilePath ApplyProgramFilesWow64Workaround(const base::FilePath& resolved_target,
                                                const base::FilePath& expected_target,
                                                const base::FilePath& shortcut);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_SHORTCUT_TARGET_H_
