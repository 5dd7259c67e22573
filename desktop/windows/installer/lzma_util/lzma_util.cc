#include "desktop/windows/installer/lzma_util/lzma_util.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "7z.h"
#include "7zAlloc.h"
#include "7zCrc.h"
#include "CpuArch.h"
#include "base/files/contained_path.h"
#include "base/files/file_util.h"
#include "base/files/memory_mapped_file.h"
#include "base/logging.h"
#include "common_win32/authenticode_digest.h"
#include "desktop/windows/installer/lzma_util/in_page_error_guard.h"
#include "desktop/windows/installer/lzma_util/mapped_temp_file_allocator.h"

namespace installer {
namespace {

// A self-extracting program in front of the archive is searched in steps of
// this size, up to this offset.
constexpr size_t kSearchChunkSize = 1024;
constexpr uint64_t kMaxArchiveOffset = 0x100000;
// The signature header: the signature, a version, and the CRC of the 20
// bytes that locate the archive's header.
constexpr size_t kStartHeaderCrcOffset = 8;
constexpr size_t kStartHeaderCrcedOffset = 12;
constexpr size_t kStartHeaderCrcedSize = k7zStartHeaderSize - kStartHeaderCrcedOffset;
constexpr size_t kLookAheadBufferSize = 1 << 16;
constexpr UInt32 kNoBlockCached = 0xFFFFFFFF;

const ISzAlloc kHeapAllocator = {&SzAlloc, &SzFree};

void EnsureCrcTable() {
  static std::once_flag once;
  std::call_once(once, [] { CrcGenerateTable(); });
}

// The SDK's seekable input over the archive's file handle, which ends where
// the archive may end.
struct FileInStream {
  ISeekInStream vt;
  HANDLE file;
  uint64_t end;
};

std::optional<uint64_t> CurrentPosition(HANDLE file) {
  LARGE_INTEGER zero = {};
  LARGE_INTEGER position;
  if (!::SetFilePointerEx(file, zero, &position, FILE_CURRENT)) return std::nullopt;
  return static_cast<uint64_t>(position.QuadPart);
}

// Reads until |*size| bytes are in or the file ends: a short count is how the
// SDK learns of a truncated archive. A failing read is an error.
bool ReadUpTo(HANDLE file, void* buffer, size_t* size) {
  size_t wanted = *size;
  *size = 0;
  while (*size < wanted) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(wanted - *size, MAXDWORD));
    DWORD read = 0;
    if (!::ReadFile(file, static_cast<Byte*>(buffer) + *size, chunk, &read, nullptr)) return false;
    if (read == 0) break;
    *size += read;
  }
  return true;
}

SRes ReadFromFile(ISeekInStreamPtr p, void* buffer, size_t* size) {
  const auto* stream = reinterpret_cast<const FileInStream*>(p);
  std::optional<uint64_t> position = CurrentPosition(stream->file);
  if (!position) return SZ_ERROR_READ;
  *size = static_cast<size_t>(
      std::min<uint64_t>(*size, stream->end - std::min(*position, stream->end)));
  return ReadUpTo(stream->file, buffer, size) ? SZ_OK : SZ_ERROR_READ;
}

SRes SeekInFile(ISeekInStreamPtr p, Int64* position, ESzSeek origin) {
  static_assert(SZ_SEEK_SET == FILE_BEGIN && SZ_SEEK_CUR == FILE_CURRENT &&
                SZ_SEEK_END == FILE_END);
  if (origin > SZ_SEEK_END) return SZ_ERROR_PARAM;
  const auto* stream = reinterpret_cast<const FileInStream*>(p);
  LARGE_INTEGER distance;
  distance.QuadPart = *position;
  DWORD method = static_cast<DWORD>(origin);
  if (origin == SZ_SEEK_END) {
    // The stream's end, not the file's: the SDK checks there that the
    // archive fits.
    distance.QuadPart += static_cast<LONGLONG>(stream->end);
    method = FILE_BEGIN;
  }
  LARGE_INTEGER moved_to;
  if (!::SetFilePointerEx(stream->file, distance, &moved_to, method)) return SZ_ERROR_FAIL;
  *position = moved_to.QuadPart;
  return SZ_OK;
}

bool SeekTo(HANDLE file, uint64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(file, distance, nullptr, FILE_BEGIN);
}

// A signature followed by a start header whose CRC holds; a program in front
// of the archive may well carry the six signature bytes as data.
bool IsStartHeaderAt(const Byte* bytes) {
  if (!std::equal(k7zSignature, k7zSignature + k7zSignatureSize, bytes)) return false;
  UInt32 stored = GetUi32(bytes + kStartHeaderCrcOffset);
  return CrcCalc(bytes + kStartHeaderCrcedOffset, kStartHeaderCrcedSize) == stored;
}

// The archive database read through a look-ahead reader over the file up to
// |end|; it starts at the file's current position.
class ArchiveReader {
 public:
  ArchiveReader(HANDLE file, uint64_t end) : file_stream_{{&ReadFromFile, &SeekInFile}, file, end} {
    LookToRead2_CreateVTable(&look_, False);
    look_.realStream = &file_stream_.vt;
    look_.buf = look_buffer_.data();
    look_.bufSize = look_buffer_.size();
    LookToRead2_INIT(&look_);
    SzArEx_Init(&db_);
  }
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;
  ~ArchiveReader() { SzArEx_Free(&db_, &kHeapAllocator); }

  SRes Open() { return SzArEx_Open(&db_, &look_.vt, &kHeapAllocator, &kHeapAllocator); }

  const CSzArEx& db() const { return db_; }
  ILookInStreamPtr stream() const { return &look_.vt; }

 private:
  FileInStream file_stream_;
  std::array<Byte, kLookAheadBufferSize> look_buffer_;
  CLookToRead2 look_;
  CSzArEx db_;
};

// The decoder's cached solid block, released through the allocator that made
// it.
struct BlockCache {
  explicit BlockCache(ISzAllocPtr allocator) : allocator(allocator) {}
  ~BlockCache() { ISzAlloc_Free(allocator, buffer); }
  ISzAllocPtr allocator;
  UInt32 block_index = kNoBlockCached;
  Byte* buffer = nullptr;
  size_t size = 0;
};

std::wstring WithBackslashes(std::wstring_view name) {
  std::wstring result(name);
  std::replace(result.begin(), result.end(), L'/', L'\\');
  return result;
}

// Windows' own order of names, in which names that differ only in case are
// equal.
struct IgnoringCase {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return base::FilePath::CompareIgnoreCase(a, b) < 0;
  }
};

// Reads every item's name, with '\' separators. Refuses the archive when a
// name is missing or would leave the target folder, or when two names are
// one file to Windows (one item's content would silently replace the
// other's), so that a hostile archive writes nothing at all.
int ReadItemNames(const CSzArEx& db, std::vector<std::wstring>* names) {
  std::vector<UInt16> buffer;
  std::set<std::wstring, IgnoringCase> seen;
  for (UInt32 i = 0; i < db.NumFiles; ++i) {
    size_t length = SzArEx_GetFileNameUtf16(&db, i, nullptr);
    if (length == 0) {
      LOG(ERROR) << "Couldn't get file name";
      return LzmaUtil::kUnpackNameFailed;
    }
    buffer.resize(length);
    SzArEx_GetFileNameUtf16(&db, i, buffer.data());
    std::wstring name = WithBackslashes(
        std::wstring_view(reinterpret_cast<const wchar_t*>(buffer.data()), length - 1));
    if (!base::IsContainedRelativePath(name)) {
      LOG(ERROR) << "Refusing an archive item whose name leaves the target folder: " << name;
      return LzmaUtil::kUnpackCreateFileFailed;
    }
    if (!seen.insert(name).second) {
      LOG(ERROR) << "Refusing an archive with two items named " << name;
      return LzmaUtil::kUnpackCreateFileFailed;
    }
    names->push_back(std::move(name));
  }
  return LzmaUtil::kUnpackOk;
}

// Creates |folder| with its missing parents and appends every level that now
// exists and did not before to |created| (parents first), also when a deeper
// level failed.
bool CreateFolderListingLevels(const base::FilePath& folder, std::vector<base::FilePath>* created) {
  std::vector<base::FilePath> missing;
  for (base::FilePath level = folder; !base::DirectoryExists(level); level = level.DirName()) {
    if (level.DirName() == level) break;
    missing.push_back(level);
  }
  if (missing.empty()) return true;
  bool made = base::CreateDirectory(folder);
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    if (!base::DirectoryExists(*level)) break;
    if (created) created->push_back(*level);
  }
  return made;
}

int WriteItem(const base::FilePath& path, const Byte* data, size_t size, const FILETIME* mtime,
              std::vector<base::FilePath>* written_files) {
  base::win::ScopedFileHandle file(::CreateFileW(path.value().c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_valid()) {
    PLOG(ERROR) << "Error returned by CreateFile";
    return LzmaUtil::kUnpackCreateFileFailed;
  }
  if (written_files) written_files->push_back(path);
  DWORD written = 0;
  if (size != 0 && (!::WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) ||
                    written != size)) {
    PLOG(ERROR) << "Error returned by WriteFile";
    return LzmaUtil::kUnpackWriteFailed;
  }
  if (mtime && !::SetFileTime(file.get(), nullptr, nullptr, mtime)) {
    PLOG(ERROR) << "Error returned by SetFileTime";
    return LzmaUtil::kUnpackSetTimeFailed;
  }
  if (!::CloseHandle(file.release())) {
    PLOG(ERROR) << "Error returned by CloseHandle";
    return LzmaUtil::kUnpackCloseFailed;
  }
  return LzmaUtil::kUnpackOk;
}

}  // namespace

LzmaUtil::LzmaUtil() { EnsureCrcTable(); }

LzmaUtil::~LzmaUtil() = default;

int LzmaUtil::Open(const base::FilePath& archive) {
  Close();
  file_.reset(::CreateFileW(archive.value().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_.is_valid())
    return ::GetLastError() == ERROR_FILE_NOT_FOUND ? kOpenFileNotFound : kOpenFailed;
  // Of a signed program, only what its signature covers may be the archive:
  // the certificate table can be made to hold anything without breaking
  // the signature. A file that cannot be mapped (an empty one) is read to
  // its end.
  base::MemoryMappedFile image;
  LARGE_INTEGER size = {};
  if (image.Initialize(archive))
    archive_end_ = common_win32::SignedImageEnd(image.bytes()).value_or(image.length());
  else if (::GetFileSizeEx(file_.get(), &size))
    archive_end_ = static_cast<uint64_t>(size.QuadPart);
  else
    file_.reset();
  return file_.is_valid() ? kOpenOk : kOpenFailed;
}

void LzmaUtil::Close() { file_.reset(); }

LONG LzmaUtil::GetInPageErrorStatus() const { return in_page_error_status_; }

bool LzmaUtil::FindArchiveStart() {
  if (!file_.is_valid()) return false;
  // Consecutive windows overlap by a start header less one byte, so that a
  // header across two reads is seen whole in the second.
  constexpr size_t kOverlap = k7zStartHeaderSize - 1;
  std::array<Byte, kSearchChunkSize> buffer;
  for (uint64_t window = 0; window < kMaxArchiveOffset; window += kSearchChunkSize - kOverlap) {
    if (window >= archive_end_) return false;
    size_t read = static_cast<size_t>(std::min<uint64_t>(buffer.size(), archive_end_ - window));
    if (!SeekTo(file_.get(), window) || !ReadUpTo(file_.get(), buffer.data(), &read) ||
        read < k7zStartHeaderSize)
      return false;
    for (size_t p = 0; p + k7zStartHeaderSize <= read; ++p) {
      if (window + p >= kMaxArchiveOffset) return false;
      if (IsStartHeaderAt(&buffer[p])) return SeekTo(file_.get(), window + p);
    }
    if (read < buffer.size()) return false;
  }
  return false;
}

int LzmaUtil::UnPack(const base::FilePath& target, const std::set<std::wstring>& names,
                     UnpackProgressObserver* observer, std::vector<base::FilePath>* written_files,
                     std::vector<base::FilePath>* created_folders) {
  if (!file_.is_valid()) return kUnpackNoArchive;
  if (!FindArchiveStart()) return kUnpackNoSignature;

  ArchiveReader archive(file_.get(), archive_end_);
  if (SRes error = archive.Open(); error != SZ_OK) {
    LOG(ERROR) << "Error returned by SzArchiveOpen: " << error;
    return kUnpackArchiveOpenFailed;
  }
  const CSzArEx& db = archive.db();
  std::vector<std::wstring> item_names;
  if (int result = ReadItemNames(db, &item_names); result != kUnpackOk) return result;

  std::set<std::wstring> remaining;
  for (const std::wstring& name : names) remaining.insert(WithBackslashes(name));

  // The target comes first: the decoder's buffer file is made inside it.
  if (!CreateFolderListingLevels(target, created_folders)) {
    LOG(ERROR) << "Cannot create the folder " << target;
    return kUnpackCreateFileFailed;
  }
  MappedTempFileAllocator allocator(target);
  InPageErrorGuard guard(&allocator);
  BlockCache cache(allocator.get());

  if (observer)
    observer->OnFilesToUnpackCounted(names.empty() ? static_cast<int>(db.NumFiles)
                                                   : static_cast<int>(names.size()));
  int handled = 0;
  for (UInt32 i = 0; i < db.NumFiles; ++i) {
    if (!names.empty()) {
      if (remaining.empty()) break;
      if (remaining.erase(item_names[i]) == 0) continue;
    }
    if (observer) observer->OnUnpackProgressChanged(handled);
    ++handled;

    base::FilePath output = target.Append(item_names[i]);
    size_t offset = 0;
    size_t size = 0;
    SRes error = SzArEx_Extract(&db, archive.stream(), i, &cache.block_index, &cache.buffer,
                                &cache.size, &offset, &size, allocator.get(), &kHeapAllocator);
    if (guard.status() != 0) {
      in_page_error_status_ = guard.status();
      LOG(ERROR) << "EXCEPTION_IN_PAGE_ERROR while accessing mapped memory; NTSTATUS = "
                 << in_page_error_status_;
      return kUnpackInPageError;
    }
    if (error != SZ_OK) {
      LOG(ERROR) << "Error returned by SzExtract: " << error;
      return kUnpackExtractFailed;
    }

    bool is_folder = SzArEx_IsDir(&db, i);
    if (!CreateFolderListingLevels(is_folder ? output : output.DirName(), created_folders)) {
      LOG(ERROR) << "Cannot create the folder for " << output;
      return kUnpackCreateFileFailed;
    }
    if (is_folder) continue;

    FILETIME mtime;
    bool has_mtime = SzBitWithVals_Check(&db.MTime, i);
    if (has_mtime) mtime = {db.MTime.Vals[i].Low, db.MTime.Vals[i].High};
    int result =
        WriteItem(output, cache.buffer + offset, size, has_mtime ? &mtime : nullptr, written_files);
    if (result != kUnpackOk) return result;
  }
  return kUnpackOk;
}

}  // namespace installer
