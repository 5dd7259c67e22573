/*
 * Decides whether a shortcut leads to an expected file. IsShortcutTo resolves the shortcut, passes
 * the result through ApplyProgramFilesWow64Workaround, and compares paths first and file
 * identities second. The workaround hands back the resolved path unchanged unless each of its
 * conditions holds, so a failed lookup there never fails the comparison by itself.
 */
#include "desktop/windows/installer/service/shortcut_target.h"

#include <string>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"
#include "base/win/scoped_handle.h"
#include "base/win/shortcut.h"
#include "base/win/windows_version.h"

namespace installer {

namespace {

// True only for a 32-bit process on x64 Windows, where the two Program Files folders differ for
// the caller.
bool IsWow64OnX64() {
  const base::win::OSInfo& os = base::win::OSInfo::GetInstance();
  return os.wow64_status() == base::win::OSInfo::WOW64_ENABLED &&
         os.architecture() == base::win::OSInfo::X64_ARCHITECTURE;
}

// The index is one 64-bit number in two halves. It is unique only within a volume, so the serial
// number must match too.
bool IsSameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

// The flags do not include FILE_FLAG_BACKUP_SEMANTICS, so a folder is not opened and gives false.
bool GetFileInformation(const base::FilePath& path, BY_HANDLE_FILE_INFORMATION* information) {
  // No access rights: the file's identity is readable even when its content
  // is locked.
  base::win::ScopedFileHandle file(
      ::CreateFileW(path.value().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr));
  return file.is_valid() && ::GetFileInformationByHandle(file.get(), information);
}

bool IsShortcutTo(const base::FilePath& shortcut, const base::FilePath& expected_target,
                  const BY_HANDLE_FILE_INFORMATION* target_information) {
  VLOG(1) << "Testing shortcut " << shortcut;
  if (shortcut.empty() || !base::PathExists(shortcut)) return false;
  base::FilePath target;
  if (!base::win::ResolveShortcut(shortcut, &target, nullptr)) return false;
  // Mapped back before both tests, since the redirected path would name another file or none.
  target = ApplyProgramFilesWow64Workaround(target, expected_target, shortcut);
  if (base::FilePath::CompareEqualIgnoreCase(target.value(), expected_target.value())) return true;
  // Reached when the paths differ as text, as with a short name or a hard link to the same file.
  BY_HANDLE_FILE_INFORMATION resolved_information = {};
  return target_information && GetFileInformation(target, &resolved_information) &&
         IsSameFile(resolved_information, *target_information);
}

base::FilePath ApplyProgramFilesWow64Workaround(const base::FilePath& resolved_target,
                                                const base::FilePath& expected_target,
                                                const base::FilePath& shortcut) {
  base::FilePath native_program_files;
  if (!IsWow64OnX64() ||
      !base::PathService::Get(base::DIR_PROGRAM_FILES6432, &native_program_files) ||
      !native_program_files.IsParent(expected_target))
    return resolved_target;
  VLOG(2) << "Trying to use WOW64 redirection workaround.";

  std::string shortcut_bytes;
  if (!base::ReadFileToString(shortcut, &shortcut_bytes)) return resolved_target;
  // The shortcut keeps the native path as it was written, in UTF-8 as well.
  const std::string native_folder =
      base::ToLowerASCII(native_program_files.AsEndingWithSeparator().AsUTF8Unsafe());
  // The folder ends in a separator, so "c:\program files\" is not found in "c:\program files
  // (x86)\".
  if (base::ToLowerASCII(shortcut_bytes).find(native_folder) == std::string::npos)
    return resolved_target;

  base::FilePath redirected_program_files;
  if (!base::PathService::Get(base::DIR_PROGRAM_FILES, &redirected_program_files))
    return resolved_target;
  std::wstring target = resolved_target.value();
  const size_t found = target.find(redirected_program_files.value());
  if (found == std::wstring::npos) return resolved_target;
  VLOG(2) << "Modifying: Program Files (x86) -> Program Files";
  // For example, in "C:\Program Files (x86)\Tarna\a.exe" the first 22 characters give way to the
  // 16 of "C:\Program Files", and the rest of the path stays.
  target.replace(found, redirected_program_files.value().size(), native_program_files.value());
  return base::FilePath(target);
}

}  // namespace installer
