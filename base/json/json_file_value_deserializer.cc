#include "base/json/json_file_value_deserializer.h"

#include <windows.h>

#include <algorithm>

#include "base/json/json_reader.h"
#include "base/win/scoped_handle.h"

namespace base {

namespace {

// The documents read this way are preference and status files of a few
// kilobytes. Anything this large is damaged, and reading and parsing it
// whole could exhaust a 32-bit process.
constexpr LONGLONG kMaxFileSize = 16 * 1024 * 1024;
constexpr DWORD kReadChunk = 64 * 1024;

int FileErrorFromWin32(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return JSONFileValueDeserializer::JSON_ACCESS_DENIED;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return JSONFileValueDeserializer::JSON_FILE_LOCKED;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return JSONFileValueDeserializer::JSON_NO_SUCH_FILE;
    default:
      return JSONFileValueDeserializer::JSON_CANNOT_READ_FILE;
  }
}

const char* FileErrorText(int error) {
  switch (error) {
    case JSONFileValueDeserializer::JSON_ACCESS_DENIED:
      return "Access denied.";
    case JSONFileValueDeserializer::JSON_FILE_LOCKED:
      return "File locked.";
    case JSONFileValueDeserializer::JSON_NO_SUCH_FILE:
      return "File doesn't exist.";
    case JSONFileValueDeserializer::JSON_FILE_TOO_LARGE:
      return "File too large.";
    default:
      return "Can't read file.";
  }
}

}  // namespace

JSONFileValueDeserializer::JSONFileValueDeserializer(const FilePath& json_file_path)
    : json_file_path_(json_file_path) {}

std::optional<Value> JSONFileValueDeserializer::Deserialize(int* error_code,
                                                            std::string* error_message) const {
  std::string contents;
  if (int error = ReadFileToString(&contents)) {
    if (error_code) *error_code = error;
    if (error_message) *error_message = FileErrorText(error);
    return std::nullopt;
  }
  return JSONReader::ReadAndReturnError(contents, error_code, error_message);
}

int JSONFileValueDeserializer::ReadFileToString(std::string* contents) const {
  // Sharing everything: a reader must not stop another process from
  // replacing the file atomically. A file counts as locked only when its
  // writer refused to share it.
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  win::ScopedFileHandle file(::CreateFileW(json_file_path_.value().c_str(), GENERIC_READ, kShareAll,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                                           nullptr));
  if (!file.is_valid()) return FileErrorFromWin32(::GetLastError());

  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size)) return JSON_CANNOT_READ_FILE;
  if (size.QuadPart > kMaxFileSize) return JSON_FILE_TOO_LARGE;

  contents->resize(static_cast<size_t>(size.QuadPart));
  size_t filled = 0;
  while (filled < contents->size()) {
    DWORD wanted = static_cast<DWORD>(std::min<size_t>(kReadChunk, contents->size() - filled));
    DWORD read = 0;
    if (!::ReadFile(file.get(), contents->data() + filled, wanted, &read, nullptr))
      return FileErrorFromWin32(::GetLastError());
    if (read == 0) break;  // The file shrank while it was read.
    filled += read;
  }
  contents->resize(filled);
  return 0;
}

}  // namespace base
