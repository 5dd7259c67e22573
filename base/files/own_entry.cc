#include "base/files/own_entry.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace base {
namespace {

// The information classes of SetFileInformationByHandle (Vista and later)
// and of NtSetInformationFile (every NT) that are used here, with their
// documented numbers: the XP headers lack the first set. Each pair takes the
// same structure.
enum class InfoClass { kBasic, kRename, kDisposition };
constexpr DWORD kWin32Class[] = {0 /*FileBasicInfo*/, 3 /*FileRenameInfo*/,
                                 4 /*FileDispositionInfo*/};
constexpr ULONG kNtClass[] = {4 /*FileBasicInformation*/, 10 /*FileRenameInformation*/,
                              13 /*FileDispositionInformation*/};
constexpr ULONG kNtFileNameInformation = 9;
constexpr ULONG kNtFileNamesInformation = 12;  // names only, for a listing
constexpr LONG kStatusNoMoreFiles = static_cast<LONG>(0x80000006);
// The longest path Windows handles, in characters.
constexpr size_t kMaxNameLength = 32767;
// GetFinalPathNameByHandleW: the path without its volume, in the form that
// NtQueryInformationFile's FileNameInformation gives too.
constexpr DWORD kFileNameNormalized = 0x0;
constexpr DWORD kVolumeNameNone = 0x4;

struct BasicInfo {  // FILE_BASIC_INFO, FILE_BASIC_INFORMATION
  LARGE_INTEGER creation_time, last_access_time, last_write_time, change_time;
  DWORD attributes;
};
struct DispositionInfo {  // FILE_DISPOSITION_INFO, FILE_DISPOSITION_INFORMATION
  BOOLEAN delete_file;
};
struct RenameInfo {  // FILE_RENAME_INFO, FILE_RENAME_INFORMATION, name following
  BOOLEAN replace_if_exists;
  HANDLE root_directory;
  DWORD file_name_length;  // bytes
  wchar_t file_name[1];
};
struct NamesInfo {  // FILE_NAMES_INFORMATION, name following
  ULONG next_entry_offset;
  ULONG file_index;
  ULONG file_name_length;  // bytes
};
struct IoStatusBlock {
  LONG_PTR status;
  ULONG_PTR information;
};

using SetInfoByHandle = BOOL(WINAPI*)(HANDLE, DWORD, void*, DWORD);
using GetFinalPath = DWORD(WINAPI*)(HANDLE, wchar_t*, DWORD, DWORD);
using NtSetInformationFile = LONG(WINAPI*)(HANDLE, IoStatusBlock*, void*, ULONG, ULONG);
using NtQueryInformationFile = LONG(WINAPI*)(HANDLE, IoStatusBlock*, void*, ULONG, ULONG);
using RtlNtStatusToDosError = ULONG(WINAPI*)(LONG);
using NtQueryDirectoryFile = LONG(WINAPI*)(HANDLE, HANDLE, void*, void*, IoStatusBlock*, void*,
                                           ULONG, ULONG, BOOLEAN, void*, BOOLEAN);

template <typename Function>
Function Lookup(const wchar_t* module, const char* name) {
  HMODULE handle = ::GetModuleHandleW(module);  // kernel32 and ntdll are always loaded
  return handle
             ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(handle, name)))
             : nullptr;
}

struct Functions {
  SetInfoByHandle set_info = Lookup<SetInfoByHandle>(L"kernel32.dll", "SetFileInformationByHandle");
  GetFinalPath final_path = Lookup<GetFinalPath>(L"kernel32.dll", "GetFinalPathNameByHandleW");
  NtSetInformationFile nt_set = Lookup<NtSetInformationFile>(L"ntdll.dll", "NtSetInformationFile");
  NtQueryInformationFile nt_query =
      Lookup<NtQueryInformationFile>(L"ntdll.dll", "NtQueryInformationFile");
  RtlNtStatusToDosError to_dos =
      Lookup<RtlNtStatusToDosError>(L"ntdll.dll", "RtlNtStatusToDosError");
  NtQueryDirectoryFile list = Lookup<NtQueryDirectoryFile>(L"ntdll.dll", "NtQueryDirectoryFile");
};

const Functions& GetFunctions() {
  static const Functions functions;
  return functions;
}

bool NtResult(LONG status) {
  if (status >= 0) return true;
  const Functions& f = GetFunctions();
  ::SetLastError(f.to_dos ? f.to_dos(status) : ERROR_GEN_FAILURE);
  return false;
}

// The native calls stand in where the Windows Vista ones are missing.
bool UseNative() { return !GetFunctions().set_info; }

bool SetInfo(HANDLE handle, InfoClass info_class, void* data, DWORD size, bool native) {
  const Functions& f = GetFunctions();
  const auto index = static_cast<size_t>(info_class);
  if (!native) {
    if (f.set_info) return f.set_info(handle, kWin32Class[index], data, size) != 0;
    ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  if (!f.nt_set) {
    ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  IoStatusBlock status = {};
  return NtResult(f.nt_set(handle, &status, data, size, kNtClass[index]));
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring FullPath(std::wstring_view path) {
  std::wstring text(path);
  DWORD needed = ::GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return text;
  std::wstring full(needed, L'\0');
  DWORD length = ::GetFullPathNameW(text.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return text;
  full.resize(length);
  // "C:\a\b\" names b; a root keeps its separator.
  while (full.size() > 3 && IsSeparator(full.back())) full.pop_back();
  return full;
}

// The folder part and the last name of a full path; no folder for a root.
std::wstring_view FolderOf(std::wstring_view path) {
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring_view::npos || slash + 1 == path.size()) return {};
  std::wstring_view folder = path.substr(0, slash);
  // "C:\x" lies in "C:\", "\\?\C:\x" in "\\?\C:\".
  if (!folder.empty() && folder.back() == L':') folder = path.substr(0, slash + 1);
  return folder;
}

std::wstring_view NameOf(std::wstring_view path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

// File names compare as Windows compares them: without regard to case.
bool SameNameIgnoringCase(std::wstring a, std::wstring b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  ::CharUpperBuffW(a.data(), static_cast<DWORD>(a.size()));
  ::CharUpperBuffW(b.data(), static_cast<DWORD>(b.size()));
  return a == b;
}

// The name a rename by handle takes: an NT path ("\??\C:\x",
// "\??\UNC\server\share\x"), which both the Win32 call and its native
// fallback accept as it is.
std::wstring NtPath(std::wstring_view path) {
  std::wstring full = FullPath(path);
  std::wstring_view text = full;
  if (text.starts_with(L"\\\\?\\")) return L"\\??\\" + std::wstring(text.substr(4));
  if (text.starts_with(L"\\\\")) return L"\\??\\UNC\\" + std::wstring(text.substr(2));
  return L"\\??\\" + full;
}

struct Identity {
  DWORD volume = 0;
  std::wstring name;
};

bool IdentityOf(HANDLE handle, bool native, Identity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  identity->volume = info.dwVolumeSerialNumber;
  return internal::ReadHandleName(handle, native, &identity->name);
}

// Whether the entry |handle| is open on is named |name| in the folder
// |folder| is open on. Both names are read the same way: the Vista call
// where it answers for both, else the native one (Wine's Vista call fails on
// the root of a file system mounted inside a drive, where the native one
// names the path from the drive's root).
bool IsNamedIn(HANDLE handle, HANDLE folder, std::wstring_view name) {
  for (bool native : {!GetFunctions().final_path, true}) {
    Identity entry, holder;
    if (!IdentityOf(handle, native, &entry) || !IdentityOf(folder, native, &holder)) continue;
    std::wstring expected = holder.name;
    if (expected.empty() || !IsSeparator(expected.back())) expected += L'\\';
    expected += name;
    return entry.volume == holder.volume && SameNameIgnoringCase(entry.name, expected);
  }
  return false;
}

// Opens the folder that holds |path| as the system resolves it (it may be
// reached through a link of the user's own choosing: only the last name is
// in question). Held without sharing deletion, so that no folder on the way
// can be renamed (and a link put in its place) while the entry is worked on;
// where someone, as a walk that removes the folder, already holds it for
// deletion, held without that guard.
OwnedHandle HoldFolderOf(std::wstring_view path) {
  std::wstring folder(FolderOf(path));
  if (folder.empty()) return OwnedHandle();
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (DWORD share : {static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE),
                      static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)}) {
    handle = ::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_SHARING_VIOLATION) break;
  }
  return OwnedHandle(handle);
}

// Creates an empty file of our own beside |path| under a name nobody has;
// the handle may write, rename and delete it.
OwnedHandle CreateFreshFileBeside(std::wstring_view path) {
  std::wstring folder(FolderOf(path));
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[40];
    ::wsprintfW(suffix, L"\\~own%08lx%08lx.tmp", ::GetCurrentProcessId(),
                ::GetTickCount() + attempt * 7919u);
    // CREATE_NEW fails on any name that exists, a link included.
    HANDLE handle =
        ::CreateFileW((folder + suffix).c_str(), DELETE | GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
      return OwnedHandle(handle);
  }
  return OwnedHandle();
}

bool RenameHandle(HANDLE handle, std::wstring_view to) {
  return internal::RenameThroughHandle(handle, to, UseNative());
}

bool DeleteHandle(HANDLE handle) { return internal::DeleteThroughHandle(handle, UseNative()); }

// Keeps the thread's last error across a clean-up call.
template <typename Call>
void KeepingLastError(Call call) {
  const DWORD error = ::GetLastError();
  call();
  ::SetLastError(error);
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  return ::GetFileInformationByHandle(a, &first) && ::GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool CopyContents(HANDLE from, HANDLE to) {
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    DWORD read = 0, written = 0;
    if (!::ReadFile(from, chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr))
      return false;
    if (read == 0) return true;
    if (!::WriteFile(to, chunk.data(), read, &written, nullptr) || written != read) return false;
  }
}

// A move to another volume: the checked file's bytes go into a new file
// beside |to|, which then takes |to|'s name; the source goes last.
bool CopyThenRemove(OwnEntry* from, std::wstring_view to) {
  OwnedHandle source(::CreateFileW(from->path().c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!source.is_valid()) return false;
  OwnedHandle copy = CreateFreshFileBeside(to);
  if (!copy.is_valid()) return false;
  if (!SameFile(source.get(), from->handle()) || !CopyContents(source.get(), copy.get()) ||
      !RenameHandle(copy.get(), to)) {
    KeepingLastError([&copy] { DeleteHandle(copy.get()); });
    return false;
  }
  return from->Delete();
}

}  // namespace

OwnEntry::OwnEntry(std::wstring_view path, DWORD share)
    : path_(FullPath(path)), folder_(HoldFolderOf(path_)) {
  // Backup semantics open folders too; the reparse flag opens a Windows link
  // itself. Changing attributes clears read-only before a delete.
  constexpr DWORD kFlags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
  // Listing a folder through this handle needs FILE_LIST_DIRECTORY, which is
  // a file's read right; either may be denied where deleting is not.
  constexpr DWORD kNeeded = DELETE | FILE_READ_ATTRIBUTES;
  for (DWORD access : {kNeeded | FILE_WRITE_ATTRIBUTES | FILE_LIST_DIRECTORY,
                       kNeeded | FILE_WRITE_ATTRIBUTES, kNeeded}) {
    handle_ = OwnedHandle(
        ::CreateFileW(path_.c_str(), access, share, nullptr, OPEN_EXISTING, kFlags, nullptr));
    if (handle_.is_valid() || ::GetLastError() != ERROR_ACCESS_DENIED) break;
  }
  if (!handle_.is_valid()) {
    error_ = ::GetLastError();
    return;
  }
  Classify();
}

void OwnEntry::Close() {
  handle_.reset();
  folder_.reset();
}

void OwnEntry::Classify() {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle_.get(), &info)) {
    error_ = ::GetLastError();
    kind_ = EntryKind::kLink;  // Unknown is treated as the worst case.
    return;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    reparse_point_ = true;
    kind_ = EntryKind::kLink;
    return;
  }
  kind_ =
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kFolder : EntryKind::kFile;
  // The handle must name this entry in the folder that holds it. Under Wine a
  // Unix link's handle names its target; a folder's own name is as the
  // system resolves it, so a folder reached through a link the user chose is
  // no reason to refuse what lies in it.
  // A root has no folder; anything else that cannot be checked is refused.
  if (FolderOf(path_).empty()) return;
  if (!folder_.is_valid() || !IsNamedIn(handle_.get(), folder_.get(), NameOf(path_)))
    kind_ = EntryKind::kLink;
}

bool OwnEntry::IsItself() const {
  if (!handle_.is_valid()) {
    ::SetLastError(error_);
    return false;
  }
  if (kind_ == EntryKind::kLink && !reparse_point_) {
    ::SetLastError(ERROR_REPARSE_ATTRIBUTE_CONFLICT);
    return false;
  }
  return true;
}

bool OwnEntry::Delete() { return IsItself() && DeleteHandle(handle_.get()); }

bool OwnEntry::ListNames(std::vector<std::wstring>* names) const {
  names->clear();
  const Functions& f = GetFunctions();
  if (kind_ != EntryKind::kFolder || !f.list) {
    ::SetLastError(kind_ != EntryKind::kFolder ? ERROR_DIRECTORY : ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  std::vector<ULONG> buffer(16 * 1024);  // ULONG-aligned, as the entries are
  const ULONG size = static_cast<ULONG>(buffer.size() * sizeof(ULONG));
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IoStatusBlock status = {};
    LONG result = f.list(handle_.get(), nullptr, nullptr, nullptr, &status, buffer.data(), size,
                         kNtFileNamesInformation, FALSE, nullptr, restart);
    if (result == kStatusNoMoreFiles) return true;
    if (!NtResult(result)) return false;
    const char* at = reinterpret_cast<const char*>(buffer.data());
    for (;;) {
      NamesInfo info;
      std::memcpy(&info, at, sizeof(info));
      std::wstring name(reinterpret_cast<const wchar_t*>(at + sizeof(info)),
                        info.file_name_length / sizeof(wchar_t));
      if (name != L"." && name != L"..") names->push_back(std::move(name));
      if (info.next_entry_offset == 0) break;
      at += info.next_entry_offset;
    }
  }
}

bool OwnEntry::RenameTo(std::wstring_view to) {
  if (!IsItself() || !RenameHandle(handle_.get(), to)) return false;
  path_ = FullPath(to);
  return true;
}

RemoveResult RemoveOwnEntry(std::wstring_view path) {
  OwnEntry entry(path);
  if (entry.kind() == EntryKind::kNone) {
    const DWORD error = entry.error();
    ::SetLastError(error);
    return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? RemoveResult::kAbsent
                                                                            : RemoveResult::kFailed;
  }
  if (!entry.is_link()) return entry.Delete() ? RemoveResult::kRemoved : RemoveResult::kFailed;
  if (entry.is_reparse_point())
    return entry.Delete() ? RemoveResult::kLinkRemoved : RemoveResult::kFailed;

  // A link whose handle is its target. A rename onto its name replaces the
  // link and leaves the target alone, so a new file of ours takes the name
  // and is then deleted through its own handle. The folder stays held; the
  // entry's handle, which is the target's, must not be open for the rename.
  const std::wstring name = entry.path();
  OwnedHandle folder = HoldFolderOf(name);
  entry.Close();
  OwnedHandle fresh = CreateFreshFileBeside(name);
  if (!fresh.is_valid()) return RemoveResult::kLinkLeft;
  if (!RenameHandle(fresh.get(), name)) {
    // A link to a folder cannot be replaced by a file.
    KeepingLastError([&fresh] { DeleteHandle(fresh.get()); });
    return RemoveResult::kLinkLeft;
  }
  return DeleteHandle(fresh.get()) ? RemoveResult::kLinkRemoved : RemoveResult::kFailed;
}

bool MoveOwnEntry(std::wstring_view from, std::wstring_view to) {
  OwnEntry entry(from);
  if (entry.kind() == EntryKind::kNone) {
    ::SetLastError(entry.error());
    return false;
  }
  if (entry.RenameTo(to)) return true;
  if (::GetLastError() != ERROR_NOT_SAME_DEVICE || entry.kind() != EntryKind::kFile) return false;
  return CopyThenRemove(&entry, to);
}

namespace internal {

bool RenameThroughHandle(HANDLE handle, std::wstring_view to, bool native) {
  std::wstring target = NtPath(to);
  const DWORD name_bytes = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::vector<char> buffer(offsetof(RenameInfo, file_name) + name_bytes + sizeof(wchar_t));
  RenameInfo header = {};
  header.replace_if_exists = TRUE;
  header.file_name_length = name_bytes;
  std::memcpy(buffer.data(), &header, offsetof(RenameInfo, file_name));
  std::memcpy(buffer.data() + offsetof(RenameInfo, file_name), target.c_str(), name_bytes);
  return SetInfo(handle, InfoClass::kRename, buffer.data(), static_cast<DWORD>(buffer.size()),
                 native);
}

bool DeleteThroughHandle(HANDLE handle, bool native) {
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    // Only the attributes change: times given as zero are left as they are.
    BasicInfo basic = {};
    basic.attributes = info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY;
    if (basic.attributes == 0) basic.attributes = FILE_ATTRIBUTE_NORMAL;
    SetInfo(handle, InfoClass::kBasic, &basic, sizeof(basic), native);
  }
  DispositionInfo disposition = {TRUE};
  return SetInfo(handle, InfoClass::kDisposition, &disposition, sizeof(disposition), native);
}

bool ReadHandleName(HANDLE handle, bool native, std::wstring* name) {
  const Functions& f = GetFunctions();
  if (!native) {
    if (!f.final_path) {
      ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
      return false;
    }
    DWORD needed = f.final_path(handle, nullptr, 0, kFileNameNormalized | kVolumeNameNone);
    if (needed == 0) return false;
    name->assign(needed, L'\0');
    DWORD length =
        f.final_path(handle, name->data(), needed, kFileNameNormalized | kVolumeNameNone);
    if (length == 0 || length >= needed) return false;
    name->resize(length);
    return true;
  }
  if (!f.nt_query) {
    ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  // FILE_NAME_INFORMATION: the name's length in bytes, then the name.
  std::vector<char> buffer(sizeof(ULONG) + sizeof(wchar_t) * kMaxNameLength);
  IoStatusBlock status = {};
  if (!NtResult(f.nt_query(handle, &status, buffer.data(), static_cast<ULONG>(buffer.size()),
                           kNtFileNameInformation))) {
    return false;
  }
  ULONG bytes = 0;
  std::memcpy(&bytes, buffer.data(), sizeof(bytes));
  bytes = std::min<ULONG>(bytes, static_cast<ULONG>(buffer.size() - sizeof(ULONG)));
  name->assign(reinterpret_cast<const wchar_t*>(buffer.data() + sizeof(ULONG)),
               bytes / sizeof(wchar_t));
  return true;
}

}  // namespace internal

}  // namespace base
