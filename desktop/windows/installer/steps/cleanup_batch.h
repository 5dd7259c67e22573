// The text of the batch file that an uninstallation leaves behind to remove
// what was still in use: it waits until none of the installer's processes
// runs any more, deletes the leftover files, removes the folders they leave
// empty and deletes itself. Pure text; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_CLEANUP_BATCH_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_CLEANUP_BATCH_H_

#include <windows.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"

namespace installer {

struct CleanupBatch {
  // The processes to outlive, by role: this process, the one the user
  // started, another installer process (the permission helper, say). 0 for
  // a role that has no process; the first is always present.
  std::array<DWORD, 3> pids = {};
  // Deleted in this order.
  std::vector<base::FilePath> files;
  // Each once; removed only when empty.
  std::set<std::wstring> folders;
};

// Adds every folder above |file| to |folders|, up to and including |top|
// (the installation folder): the folders above it are the user's, and an
// empty one is no less theirs. Nothing when |file| is not below |top|.
void AddFoldersAbove(const base::FilePath& file, const base::FilePath& top,
                     std::set<std::wstring>* folders);

// |path| as cmd reads it from a batch file, in the console's code page and
// quoted, or none when no text there names it (a quote or a control
// character, or characters the code page lacks in a file with no short
// name). A '%' is doubled, since cmd would expand it.
std::optional<std::string> QuoteBatchPath(const base::FilePath& path);

// The batch file, one line feed after each line. Paths that QuoteBatchPath
// cannot write are left out, and logged.
std::string BuildCleanupBatch(const CleanupBatch& batch);

// The batch that |text| is, when it is exactly what BuildCleanupBatch makes
// of some batch (and so holds no other command); none otherwise.
std::optional<CleanupBatch> ParseCleanupBatch(std::string_view text);

// Starts the batch file hidden and does not wait for it. It runs in the
// system folder, where cmd finds the system's own programs before any file
// of the same name that a user could have put in a folder of theirs.
bool StartCleanupBatch(const base::FilePath& batch_file);

// For a process that runs with more rights than its user, who may be able
// to write |batch_file| (the batch as written for the installation folder):
// starts |batch| from a new file of the system's temporary folder that only
// SYSTEM and Administrators can change, and has it delete |batch_file| too.
bool StartCleanupBatchAsAdministrator(CleanupBatch batch, const base::FilePath& batch_file);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_CLEANUP_BATCH_H_
