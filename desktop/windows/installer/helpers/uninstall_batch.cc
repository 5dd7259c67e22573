#include "desktop/windows/installer/helpers/uninstall_batch.h"

#include <windows.h>

#include <optional>
#include <string>

#include "base/files/contained_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/steps/cleanup_batch.h"

namespace installer {
namespace {

// A cleanup batch names a few hundred files at most.
constexpr size_t kMaxBatchSize = 1 << 20;

bool IsReparsePoint(const base::FilePath& path) {
  const DWORD attributes = ::GetFileAttributesW(path.value().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// |path| with its short (8.3) names spelt out, as the batch may name a path
// the console's code page cannot spell; |path| itself when that fails.
base::FilePath LongPath(const base::FilePath& path) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = ::GetLongPathNameW(path.value().c_str(), buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return path;
  return base::FilePath(std::wstring(buffer, length));
}

// Whether |path| lies below |folder| (or, with |or_is|, is that folder), by
// its text and with no link on the way, where cmd would follow it out.
bool LiesInside(const base::FilePath& short_path, const base::FilePath& folder, bool or_is) {
  const base::FilePath path = LongPath(short_path);
  const std::wstring top = LongPath(folder).StripTrailingSeparators().value();
  if (IsReparsePoint(folder)) return false;
  if (base::FilePath::CompareEqualIgnoreCase(path.value(), top)) return or_is;
  if (path.value().size() <= top.size() + 1 ||
      !base::FilePath::CompareEqualIgnoreCase(path.value().substr(0, top.size()), top) ||
      path.value()[top.size()] != L'\\' ||
      !base::IsContainedRelativePath(std::wstring_view(path.value()).substr(top.size() + 1))) {
    return false;
  }
  for (base::FilePath step = path; step.value().size() > top.size(); step = step.DirName()) {
    if (IsReparsePoint(step)) return false;
  }
  return true;
}

// The batch the folder's file holds, read while it is held, when it is a
// cleanup batch of this folder.
std::optional<CleanupBatch> ReadBatch(const base::FilePath& file,
                                      const base::FilePath& installation_folder) {
  const base::win::ScopedFileHandle held = base::HoldFileUnchanged(file);
  std::string text;
  if (!held.is_valid() || !base::ReadFileToStringWithMaxSize(file, &text, kMaxBatchSize)) {
    PLOG(ERROR) << "Cannot read the cleanup batch " << file;
    return std::nullopt;
  }
  std::optional<CleanupBatch> batch = ParseCleanupBatch(text);
  if (!batch) {
    LOG(ERROR) << "Refusing the cleanup batch " << file << ": not one the installer wrote";
    return std::nullopt;
  }
  // A "del" of the folder itself would empty it.
  for (const base::FilePath& path : batch->files) {
    if (!LiesInside(path, installation_folder, /*or_is=*/false)) {
      LOG(ERROR) << "Refusing the cleanup batch " << file << ": it deletes " << path;
      return std::nullopt;
    }
  }
  for (const std::wstring& folder : batch->folders) {
    if (!LiesInside(base::FilePath(folder), installation_folder, /*or_is=*/true)) {
      LOG(ERROR) << "Refusing the cleanup batch " << file << ": it removes " << folder;
      return std::nullopt;
    }
  }
  return batch;
}

}  // namespace

void RunUninstallBatch(const base::FilePath& installation_folder) {
  const base::FilePath file = installation_folder.Append(kUninstallBatchFileName);
  if (!base::PathExists(file)) return;
  std::optional<CleanupBatch> batch = ReadBatch(file, installation_folder);
  if (batch) StartCleanupBatchAsAdministrator(*batch, file);
}

}  // namespace installer
