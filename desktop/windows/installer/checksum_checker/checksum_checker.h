// The SHA-256 check of a fetched file against the lowercase hexadecimal
// checksum that the download service gave for it. Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_CHECKSUM_CHECKER_CHECKSUM_CHECKER_H_
#define DESKTOP_WINDOWS_INSTALLER_CHECKSUM_CHECKER_CHECKSUM_CHECKER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/files/file_path.h"
#include "base/values.h"

namespace installer {

// 64 lowercase hexadecimal digits, high nibble first.
std::string ComputeSha256Hex(const uint8_t* data, size_t length);

// Whether the SHA-256 of the file at |path| is exactly |expected| (the
// comparison is case-sensitive: the service sends lowercase). |actual| and
// |file_length| are set whenever the file could be read. On a mismatch
// |mismatch| (may be null) describes it: "detail", both checksums, the length
// and the first and last bytes of the file, so that a report tells a cut
// download from a substituted one; on a read failure it holds only "detail".
bool CheckChecksum(const base::FilePath& path, const std::string& expected,
                   base::DictionaryValue* mismatch, std::string* actual, int* file_length);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_CHECKSUM_CHECKER_CHECKSUM_CHECKER_H_
