// The SHA-1 check of an installed file against a Base64 digest, as the
// resource table of a package records it. Stateless apart from one
// process-wide memory of whether the system's hash library works; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_CHECKSUM_CHECKER_FILE_HASH_H_
#define DESKTOP_WINDOWS_INSTALLER_CHECKSUM_CHECKER_FILE_HASH_H_

#include <windows.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "base/files/file_path.h"
#include "desktop/windows/installer/result/installer_error.h"

namespace installer {

inline constexpr size_t kSha1Length = 20;
using Sha1Digest = std::array<uint8_t, kSha1Length>;

// The SHA-1 of the whole file. The system's CNG library is used while it
// works; once any part of it fails, this process uses the built-in hash. On
// failure the thread's last error says why the file could not be read.
bool ComputeFileSha1(const base::FilePath& path, Sha1Digest* digest);

// Whether the Base64 of the file's SHA-1 is exactly |expected|; otherwise
// |error| names the file (as its path, and in its message with both digests,
// or with why it could not be read).
bool CheckFileHash(const base::FilePath& path, std::string_view expected, InstallerError* error);

namespace internal {

// The two ways of hashing an open file from its current position to its end,
// both in pieces of the same size so that large files need no large buffer.
bool ComputeSha1WithSystemLibrary(HANDLE file, Sha1Digest* digest);
bool ComputeSha1Builtin(HANDLE file, Sha1Digest* digest);

}  // namespace internal

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_CHECKSUM_CHECKER_FILE_HASH_H_
