#include "base/files/important_file_writer.h"

#include <windows.h>

#include <algorithm>

#include "base/files/file_util.h"
#include "base/files/own_entry.h"
#include "base/logging.h"
#include "base/win/scoped_handle.h"

namespace base {
namespace {

constexpr size_t kMaxWriteChunk = 1 << 30;

// Writes and flushes; the move below must not publish data still in a cache.
bool WriteAndFlush(const FilePath& temp, std::string_view data) {
  win::ScopedFileHandle file(::CreateFileW(temp.value().c_str(), GENERIC_WRITE, 0, nullptr,
                                           TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_valid()) return false;
  while (!data.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min(data.size(), kMaxWriteChunk));
    DWORD written = 0;
    if (!::WriteFile(file.get(), data.data(), chunk, &written, nullptr)) return false;
    if (written != chunk) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data.remove_prefix(written);
  }
  return ::FlushFileBuffers(file.get()) != 0;
}

}  // namespace

bool WriteFileAtomically(const FilePath& path, std::string_view data) {
  FilePath temp;
  if (!CreateTemporaryFileInDir(path.DirName(), &temp)) {
    PLOG(WARNING) << "Cannot create a temporary file beside " << path;
    return false;
  }
  // The new file takes the name by a rename, which replaces a link there as
  // the link itself and never writes into what it leads to.
  if (OwnEntry(path.value()).is_link())
    LOG(WARNING) << "Replacing the link " << path << " itself; what it leads to is left alone";
  if (!WriteAndFlush(temp, data) || !Move(temp, path)) {
    DWORD error = ::GetLastError();
    PLOG_WITH_ERROR(WARNING, error) << "Cannot write " << path;
    DeleteFile(temp);
    ::SetLastError(error);
    return false;
  }
  return true;
}

}  // namespace base
