#include "base/files/file_util.h"

#include <algorithm>
#include <vector>

#include "base/files/own_entry.h"
#include "base/logging.h"
#include "base/rand_util.h"
#include "base/strings/stringprintf.h"
#include "base/win/newer_windows_functions.h"
#include "base/win/scoped_handle.h"

namespace base {
namespace {

// Windows FILETIME counts 100 ns steps from 1601; the system clock counts
// from 1970.
constexpr int64_t kFileTimeTo1970 = 116444736000000000LL;
// A single ReadFile/WriteFile call moves at most a DWORD's worth; stay well
// below that so no call is asked for more than it can report.
constexpr size_t kMaxIoChunk = 1 << 30;
// Tries before a unique name is given up on: collisions are rare, a folder
// that refuses every name is not worth waiting for.
constexpr int kUniqueNameAttempts = 50;

DWORD GetAttributes(const FilePath& path) { return ::GetFileAttributesW(path.value().c_str()); }

bool IsReparsePoint(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

bool IsDirectoryAttributes(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsNotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Removes the entry at |path| itself; a link that could only be removed by
// following it is left. What became of a link is said in the log.
bool RemoveEntry(const FilePath& path) {
  switch (RemoveOwnEntry(path.value())) {
    case RemoveResult::kRemoved:
    case RemoveResult::kAbsent:
      return true;
    case RemoveResult::kLinkRemoved:
      LOG(WARNING) << "Removed the link " << path.AsUTF8Unsafe()
                   << " itself; what it leads to is left alone";
      return true;
    case RemoveResult::kLinkLeft:
      LOG(WARNING) << "Left the link " << path.AsUTF8Unsafe()
                   << " in place: removing it would remove what it leads to";
      ::SetLastError(ERROR_REPARSE_ATTRIBUTE_CONFLICT);
      return false;
    case RemoveResult::kFailed:
      break;
  }
  return false;
}

// Removes the entry at |path| when it is of kind |wanted| or a link; another
// kind is refused with |refusal|. True when nothing is left at |path|.
bool DeleteEntryOfKind(const FilePath& path, EntryKind wanted, DWORD refusal) {
  OwnEntry entry(path.value());
  if (entry.kind() == EntryKind::kNone) {
    ::SetLastError(entry.error());
    return IsNotFound(entry.error());
  }
  if (entry.kind() == wanted) return entry.Delete();
  if (!entry.is_link()) {
    ::SetLastError(refusal);
    return false;
  }
  entry.Close();
  return RemoveEntry(path);
}

// Removes |path| and what a real folder holds, depth first. Each entry is
// opened as itself and deleted through that handle; a folder is held against
// renames while its content goes. Records the code of the first entry that
// stays in |first_error| and goes on with the rest.
void DeleteTree(const FilePath& path, DWORD* first_error) {
  auto record = [first_error] {
    if (*first_error == ERROR_SUCCESS) *first_error = ::GetLastError();
  };
  OwnEntry entry(path.value(), FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (entry.error() == ERROR_SHARING_VIOLATION) entry = OwnEntry(path.value());
  switch (entry.kind()) {
    case EntryKind::kNone:
      if (!IsNotFound(entry.error())) {
        ::SetLastError(entry.error());
        record();
      }
      return;
    case EntryKind::kLink:
      entry.Close();
      if (!RemoveEntry(path)) record();
      return;
    case EntryKind::kFolder: {
      std::vector<std::wstring> names;
      if (!entry.ListNames(&names)) record();
      for (const std::wstring& name : names) DeleteTree(path.Append(name), first_error);
      break;
    }
    case EntryKind::kFile:
      break;
  }
  if (!entry.Delete()) record();
}

win::ScopedFileHandle OpenForWriting(const FilePath& path, DWORD disposition, DWORD access) {
  return win::ScopedFileHandle(::CreateFileW(path.value().c_str(), access, 0, nullptr, disposition,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min(data.size(), kMaxIoChunk));
    DWORD written = 0;
    if (!::WriteFile(file, data.data(), chunk, &written, nullptr)) return false;
    if (written == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data.remove_prefix(written);
  }
  return true;
}

std::wstring UniqueSuffix() {
  return base::StringPrintf(L"%08lx%08llx", ::GetCurrentProcessId(),
                            static_cast<unsigned long long>(RandUint64()));
}

}  // namespace

FileTime FileTimeFromFILETIME(const FILETIME& file_time) {
  int64_t ticks = (static_cast<int64_t>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  return FileTime(std::chrono::duration_cast<FileTime::duration>(Ticks(ticks - kFileTimeTo1970)));
}

bool PathExists(const FilePath& path) { return GetAttributes(path) != INVALID_FILE_ATTRIBUTES; }

bool DirectoryExists(const FilePath& path) { return IsDirectoryAttributes(GetAttributes(path)); }

bool IsDirectoryEmpty(const FilePath& path) {
  WIN32_FIND_DATAW data;
  win::ScopedFindHandle find(
      win::FindFirstFileWithoutShortNames(path.Append(L"*").value().c_str(), &data));
  if (!find.is_valid()) return false;
  do {
    std::wstring_view name = data.cFileName;
    if (name != L"." && name != L"..") return false;
  } while (::FindNextFileW(find.get(), &data));
  return ::GetLastError() == ERROR_NO_MORE_FILES;
}

bool CreateDirectoryAndGetError(const FilePath& path, DWORD* error) {
  DWORD ignored;
  if (!error) error = &ignored;
  *error = ERROR_SUCCESS;
  FilePath dir = path.StripTrailingSeparators();
  DWORD attributes = GetAttributes(dir);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    *error = ERROR_FILE_EXISTS;
    ::SetLastError(*error);
    return false;
  }
  FilePath parent = dir.DirName();
  // A root ("C:\", "\\server\share") or a bare name has no parent to make.
  if (parent != dir && parent.value() != L"." && !CreateDirectoryAndGetError(parent, error))
    return false;
  if (::CreateDirectoryW(dir.value().c_str(), nullptr)) return true;
  *error = ::GetLastError();
  // Another process may have made it in the meantime.
  if (DirectoryExists(dir)) {
    *error = ERROR_SUCCESS;
    return true;
  }
  ::SetLastError(*error);
  return false;
}

bool CreateDirectory(const FilePath& path) { return CreateDirectoryAndGetError(path, nullptr); }

bool CopyFile(const FilePath& from, const FilePath& to) {
  // A copy over an existing name would write into what a link there leads
  // to; a new file of ours beside it takes the name by a rename instead.
  FilePath copy;
  if (!CreateTemporaryFileInDir(to.DirName(), &copy)) return false;
  if (!::CopyFileW(from.value().c_str(), copy.value().c_str(), /*bFailIfExists=*/FALSE)) {
    DWORD error = ::GetLastError();
    DeleteFile(copy);
    ::SetLastError(error);
    return false;
  }
  DWORD attributes = GetAttributes(copy);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    ::SetFileAttributesW(copy.value().c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!Move(copy, to)) {
    DWORD error = ::GetLastError();
    DeleteFile(copy);
    ::SetLastError(error);
    return false;
  }
  return true;
}

bool Move(const FilePath& from, const FilePath& to) {
  return MoveOwnEntry(from.value(), to.value());
}

bool DeleteFile(const FilePath& path) {
  return DeleteEntryOfKind(path, EntryKind::kFile, ERROR_ACCESS_DENIED);
}

bool DeleteEmptyFolder(const FilePath& path) {
  return DeleteEntryOfKind(path, EntryKind::kFolder, ERROR_DIRECTORY);
}

bool DeletePathRecursively(const FilePath& path) {
  DWORD first_error = ERROR_SUCCESS;
  DeleteTree(path.StripTrailingSeparators(), &first_error);
  ::SetLastError(first_error);
  return first_error == ERROR_SUCCESS;
}

bool ReadFileToStringWithMaxSize(const FilePath& path, std::string* contents, size_t max_size) {
  if (contents) contents->clear();
  win::ScopedFileHandle file(::CreateFileW(path.value().c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.is_valid()) return false;
  std::string buffer;
  char chunk[64 * 1024];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.get(), chunk, sizeof(chunk), &read, nullptr)) return false;
    if (read == 0) break;
    size_t room = max_size - buffer.size();
    if (read > room) {
      buffer.append(chunk, room);
      if (contents) *contents = std::move(buffer);
      ::SetLastError(ERROR_FILE_TOO_LARGE);
      return false;
    }
    buffer.append(chunk, read);
  }
  if (contents) *contents = std::move(buffer);
  return true;
}

bool ReadFileToString(const FilePath& path, std::string* contents) {
  return ReadFileToStringWithMaxSize(path, contents, std::string().max_size());
}

bool WriteFile(const FilePath& path, std::string_view data) {
  // Writing over a link would write into what it leads to: the link goes
  // first, as itself.
  if (OwnEntry(path.value()).is_link() && !RemoveEntry(path)) return false;
  win::ScopedFileHandle file = OpenForWriting(path, CREATE_ALWAYS, GENERIC_WRITE);
  return file.is_valid() && WriteAll(file.get(), data);
}

bool AppendToFile(const FilePath& path, std::string_view data) {
  win::ScopedFileHandle file = OpenForWriting(path, OPEN_EXISTING, FILE_APPEND_DATA);
  return file.is_valid() && WriteAll(file.get(), data);
}

win::ScopedFileHandle HoldFileUnchanged(const FilePath& path) {
  // Without FILE_SHARE_WRITE and FILE_SHARE_DELETE no other open may write,
  // rename or delete; an open that already writes makes this one fail.
  return win::ScopedFileHandle(::CreateFileW(path.value().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                             nullptr));
}

bool ContentsEqual(HANDLE first, HANDLE second) {
  if (::SetFilePointer(first, 0, nullptr, FILE_BEGIN) != 0 ||
      ::SetFilePointer(second, 0, nullptr, FILE_BEGIN) != 0) {
    return false;
  }
  constexpr DWORD kChunk = 64 * 1024;
  std::string a(kChunk, '\0');
  std::string b(kChunk, '\0');
  for (;;) {
    DWORD read_first = 0;
    DWORD read_second = 0;
    if (!::ReadFile(first, a.data(), kChunk, &read_first, nullptr) ||
        !::ReadFile(second, b.data(), kChunk, &read_second, nullptr) || read_first != read_second ||
        a.compare(0, read_first, b, 0, read_second) != 0) {
      return false;
    }
    if (read_first == 0) return true;
  }
}

bool GetFileSize(const FilePath& path, int64_t* size) {
  FileInfo info;
  if (!GetFileInfo(path, &info)) return false;
  *size = info.size;
  return true;
}

bool GetFileInfo(const FilePath& path, FileInfo* info) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(path.value().c_str(), GetFileExInfoStandard, &data)) return false;
  info->size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info->is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info->is_reparse_point = IsReparsePoint(data.dwFileAttributes);
  info->creation_time = FileTimeFromFILETIME(data.ftCreationTime);
  info->last_modified = FileTimeFromFILETIME(data.ftLastWriteTime);
  info->last_accessed = FileTimeFromFILETIME(data.ftLastAccessTime);
  return true;
}

bool AddFileAttributes(const FilePath& path, DWORD attributes) {
  DWORD current = GetAttributes(path);
  return current != INVALID_FILE_ATTRIBUTES &&
         ::SetFileAttributesW(path.value().c_str(), current | attributes);
}

bool RemoveFileAttributes(const FilePath& path, DWORD attributes) {
  DWORD current = GetAttributes(path);
  return current != INVALID_FILE_ATTRIBUTES &&
         ::SetFileAttributesW(path.value().c_str(), current & ~attributes);
}

bool GetTempDir(FilePath* path) {
  wchar_t buffer[MAX_PATH + 1];
  DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return false;
  *path = FilePath(std::wstring_view(buffer, length)).StripTrailingSeparators();
  return true;
}

bool CreateTemporaryFileInDir(const FilePath& dir, FilePath* temp_file) {
  for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
    FilePath candidate = dir.Append(L"~" + UniqueSuffix() + L".tmp");
    win::ScopedFileHandle file = OpenForWriting(candidate, CREATE_NEW, GENERIC_WRITE);
    if (file.is_valid()) {
      *temp_file = candidate;
      return true;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

bool CreateTemporaryDirInDir(const FilePath& dir, std::wstring_view prefix, FilePath* new_dir) {
  for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
    FilePath candidate = dir.Append(std::wstring(prefix) + UniqueSuffix());
    if (::CreateDirectoryW(candidate.value().c_str(), nullptr)) {
      *new_dir = candidate;
      return true;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool CreateNewTempDirectory(std::wstring_view prefix, FilePath* new_dir) {
  FilePath temp;
  return GetTempDir(&temp) && CreateTemporaryDirInDir(temp, prefix, new_dir);
}

FilePath MakeAbsoluteFilePath(const FilePath& path) {
  if (path.empty()) return FilePath();
  DWORD needed = ::GetFullPathNameW(path.value().c_str(), 0, nullptr, nullptr);
  if (needed == 0) return FilePath();
  std::wstring buffer(needed, L'\0');
  DWORD length = ::GetFullPathNameW(path.value().c_str(), needed, buffer.data(), nullptr);
  if (length == 0 || length >= needed) return FilePath();
  buffer.resize(length);
  return FilePath(buffer);
}

bool GetPathOfHandle(HANDLE file, FilePath* path) {
  DWORD needed = win::GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
  if (needed == 0) return false;
  std::wstring buffer(needed, L'\0');
  DWORD length = win::GetFinalPathNameByHandleW(file, buffer.data(), needed, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= needed) return false;
  buffer.resize(length);
  constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  std::wstring_view text = buffer;
  if (text.starts_with(kUncPrefix)) {
    *path = FilePath(L"\\\\" + std::wstring(text.substr(kUncPrefix.size())));
  } else {
    if (text.starts_with(kLongPrefix)) text.remove_prefix(kLongPrefix.size());
    *path = FilePath(text);
  }
  return true;
}

bool NormalizeFilePath(const FilePath& path, FilePath* real_path) {
  win::ScopedFileHandle file(::CreateFileW(path.value().c_str(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                           nullptr));  // Backup semantics open folders too.
  return file.is_valid() && GetPathOfHandle(file.get(), real_path);
}

}  // namespace base
