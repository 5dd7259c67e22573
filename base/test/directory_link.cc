/*
 * Makes a folder link by trying a junction, then a directory symbolic link, then a Unix link. Each
 * attempt counts only once GetFileInfo shows a reparse point that is a folder. The LinkKind
 * returned must be handed back on removal, since a link made by the Unix tools is also removed by
 * them.
 */
#include "base/test/directory_link.h"

#include <windows.h>

#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/test/unix_links.h"
#include "base/win/scoped_handle.h"

namespace base::test {
namespace {

// The mount-point form of REPARSE_DATA_BUFFER, as documented for
// FSCTL_SET_REPARSE_POINT; the user-mode headers do not declare it.
struct MountPointReparseBuffer {
  DWORD reparse_tag;
  WORD reparse_data_length;
  WORD reserved;
  WORD substitute_name_offset;
  WORD substitute_name_length;
  WORD print_name_offset;
  WORD print_name_length;
  wchar_t path_buffer[1];
};

// Makes |link| a junction to |target|, as "mklink /J" does.
bool CreateJunction(const FilePath& link, const FilePath& target) {
  if (!::CreateDirectoryW(link.value().c_str(), nullptr)) return false;
  std::wstring substitute = L"\\??\\" + target.value();
  std::wstring print = target.value();
  size_t names_bytes = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
  // For the target C:\t the names take (8 + 1 + 4 + 1) * 2 = 28 bytes after a 16-byte head, so the
  // buffer has 44 bytes. reparse_data_length is then 36, as it leaves out the first 8, and the
  // print name starts at byte 18 of path_buffer.
  std::vector<char> buffer(offsetof(MountPointReparseBuffer, path_buffer) + names_bytes);
  auto* data = reinterpret_cast<MountPointReparseBuffer*>(buffer.data());
  data->reparse_tag = IO_REPARSE_TAG_MOUNT_POINT;
  data->reparse_data_length =
      static_cast<WORD>(buffer.size() - offsetof(MountPointReparseBuffer, substitute_name_offset));
  data->substitute_name_offset = 0;
  data->substitute_name_length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  data->print_name_offset = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
  data->print_name_length = static_cast<WORD>(print.size() * sizeof(wchar_t));
  std::memcpy(data->path_buffer, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(data->path_buffer + substitute.size() + 1, print.c_str(),
              (print.size() + 1) * sizeof(wchar_t));

  // The first flag is needed to open a folder at all; the second opens the link itself rather than
  // what it leads to.
  win::ScopedFileHandle dir(
      ::CreateFileW(link.value().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  DWORD returned = 0;
  if (dir.is_valid() &&
      ::DeviceIoControl(dir.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                        static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr)) {
    return true;
  }
  // The handle shares nothing, so it has to be closed before the folder can be removed.
  dir.reset();
  ::RemoveDirectoryW(link.value().c_str());
  return false;
}

bool IsDirectoryLink(const FilePath& path) {
  FileInfo info;
  return GetFileInfo(path, &info) && info.is_reparse_point && info.is_directory;
}

}  // namespace

LinkKind CreateDirectoryLink(const FilePath& link, const FilePath& target) {
  if (CreateJunction(link, target) && IsDirectoryLink(link)) return LinkKind::kWindows;
  ::CreateSymbolicLinkW(link.value().c_str(), target.value().c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
  if (IsDirectoryLink(link)) return LinkKind::kWindows;
  // Wine makes no Windows link, but shows a Unix link to a folder as one.
  UnixTools unix_tools;
  if (unix_tools.available() && unix_tools.Link(target, link) && IsDirectoryLink(link))
    return LinkKind::kUnix;
  return LinkKind::kNone;
}

bool RemoveDirectoryLink(const FilePath& link, LinkKind kind) {
  // RemoveDirectoryW on a junction or directory symbolic link removes the link and leaves the
  // target's contents alone.
  if (kind == LinkKind::kWindows) return ::RemoveDirectoryW(link.value().c_str()) != 0;
  UnixTools unix_tools;
  return kind == LinkKind::kUnix && unix_tools.available() && unix_tools.Unlink(link);
}

}  // namespace base::test
