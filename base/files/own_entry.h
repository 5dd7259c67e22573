// Deleting and renaming a file or folder as itself, never what a link leads
// to. The one way the installer removes or replaces anything on disk.
//
// A name in a folder the installer removes may be a link to anyone's file.
// Windows shows a junction or symbolic link as a reparse point, and a handle
// opened with FILE_FLAG_OPEN_REPARSE_POINT is the link itself. Wine shows a
// Unix symbolic link to a file as a plain file, and every handle to it, that
// one included, is its target: a delete or rename by name or by such a handle
// removes or moves the target. So an entry is opened once, checked through
// that handle to be the entry its path names (no reparse point, and the
// handle's own name is the path's name in the folder that holds it), and
// deleted or renamed through that same handle. A link is removed as the link
// itself or left in place, never followed.
//
// Win32 and the C++ library only, and nothing newer than Windows XP bound at
// load time: the bootstrap for older Windows compiles this file too. Any
// thread; an OwnEntry is used by one thread at a time.
#ifndef BASE_FILES_OWN_ENTRY_H_
#define BASE_FILES_OWN_ENTRY_H_

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace base {

enum class EntryKind {
  kNone,    // nothing there, or it could not be opened (see error())
  kFile,    // a file that is what its path names
  kFolder,  // a folder that is what its path names
  kLink,    // a reparse point, or a handle that names another entry (a Unix link)
};

// A file handle's owner that keeps the thread's last error when it closes
// (the base handle template is not available to the bootstrap).
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.handle_) {
    other.handle_ = INVALID_HANDLE_VALUE;
  }
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = other.handle_;
      other.handle_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  ~OwnedHandle() { reset(); }
  bool is_valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  void reset() {
    if (!is_valid()) return;
    const DWORD last_error = ::GetLastError();
    ::CloseHandle(handle_);
    ::SetLastError(last_error);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

class OwnEntry {
 public:
  // Opens the entry at |path| (absolute or relative, "\\?\" or not) itself,
  // for deletion and attribute changes, and tells what it is. |share| is the
  // sharing the open grants others while the entry is held.
  explicit OwnEntry(std::wstring_view path,
                    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  OwnEntry(const OwnEntry&) = delete;
  OwnEntry& operator=(const OwnEntry&) = delete;
  OwnEntry(OwnEntry&& other) noexcept = default;
  OwnEntry& operator=(OwnEntry&& other) noexcept = default;

  EntryKind kind() const { return kind_; }
  bool is_link() const { return kind_ == EntryKind::kLink; }
  // A link that Windows knows as one: its handle is the link itself.
  bool is_reparse_point() const { return reparse_point_; }
  // The Win32 error of a failed open (ERROR_FILE_NOT_FOUND for nothing there).
  DWORD error() const { return error_; }
  HANDLE handle() const { return handle_.get(); }
  const std::wstring& path() const { return path_; }

  // Deletes the entry through its handle: a file (read-only or not), an empty
  // folder, or a reparse point as the link itself. Refuses a link whose
  // handle is its target (ERROR_REPARSE_ATTRIBUTE_CONFLICT). The handle stays
  // open, the name going when it closes; false with the Win32 error set.
  bool Delete();
  // The names in a folder, read through its handle (so the folder checked is
  // the folder listed), without "." and "..".
  bool ListNames(std::vector<std::wstring>* names) const;
  // Renames the entry through its handle to |to|, replacing a file (or a
  // link: the link itself) there. Refuses a link whose handle is its target.
  // Within one volume only (ERROR_NOT_SAME_DEVICE otherwise).
  bool RenameTo(std::wstring_view to);
  // Closes the handle (a deleted entry's name goes now).
  void Close();

 private:
  void Classify();
  // Whether the handle is open on the entry itself (not on what a link leads
  // to); false with the Win32 error set otherwise.
  bool IsItself() const;

  std::wstring path_;
  OwnedHandle folder_;  // the folder that holds it, held while it is open
  OwnedHandle handle_;
  EntryKind kind_ = EntryKind::kNone;
  bool reparse_point_ = false;
  DWORD error_ = ERROR_SUCCESS;
};

enum class RemoveResult {
  kRemoved,      // the file or folder is gone
  kLinkRemoved,  // the link itself is gone; what it led to is untouched
  kAbsent,       // nothing was there
  kLinkLeft,     // a link that cannot be removed without following it stays
  kFailed,       // in use, not empty, no access...; GetLastError() says why
};

// Removes the file, empty folder or link at |path| itself. A Unix link to a
// file is replaced by a new empty file of ours (a rename onto a name replaces
// the link, never its target) which is then deleted through its handle. The
// name is gone when this returns kRemoved or kLinkRemoved.
RemoveResult RemoveOwnEntry(std::wstring_view path);

// Renames the entry at |from| to |to|, replacing a file or link at |to|,
// through the handle of the entry checked to be what |from| names. Across
// volumes a file's bytes go into a new file beside |to|, which takes its
// name, and |from| is then deleted. A link at |from| moves as the link itself
// where Windows knows it as one, and is refused otherwise
// (ERROR_REPARSE_ATTRIBUTE_CONFLICT).
bool MoveOwnEntry(std::wstring_view from, std::wstring_view to);

namespace internal {

// The two ways each call on a handle is made: the Windows Vista calls where
// they exist, else the native ones that every Windows NT has. Exposed so
// that both are seen to work alike.
//
// The name of the entry |handle| is open on, without its volume
// ("\Program Files\Tarna\tarna.exe"): from GetFinalPathNameByHandleW, or
// with |native| from NtQueryInformationFile, which older Windows has. Both
// give the same form; the check uses the first where it exists.
bool ReadHandleName(HANDLE handle, bool native, std::wstring* name);
// Deletes (clearing read-only first) and renames, replacing what is at |to|,
// through |handle|: with SetFileInformationByHandle, or with |native| with
// NtSetInformationFile.
bool DeleteThroughHandle(HANDLE handle, bool native);
bool RenameThroughHandle(HANDLE handle, std::wstring_view to, bool native);

}  // namespace internal

}  // namespace base

#endif  // BASE_FILES_OWN_ENTRY_H_
