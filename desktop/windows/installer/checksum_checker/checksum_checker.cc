#include "desktop/windows/installer/checksum_checker/checksum_checker.h"

#include <algorithm>
#include <span>

#include "base/files/memory_mapped_file.h"
#include "base/logging.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "crypto/sha2.h"

namespace installer {
namespace {

// How many bytes of each end of a mismatching file the record shows.
constexpr size_t kFileSampleLength = 50;

std::string UpperHex(std::span<const uint8_t> bytes) {
  return base::ToUpperASCII(base::HexEncodeLower(bytes.data(), bytes.size()));
}

void DescribeMismatch(std::span<const uint8_t> file, const std::string& expected,
                      const std::string& actual, base::DictionaryValue* mismatch) {
  const size_t sample = std::min(kFileSampleLength, file.size());
  mismatch->Clear();
  mismatch->SetString("detail", "Checksum mismatch");
  mismatch->SetString("expected_checksum", expected);
  mismatch->SetString("actual_checksum", actual);
  mismatch->SetInteger("file_length", static_cast<int>(file.size()));
  mismatch->SetString("file_start", UpperHex(file.first(sample)));
  mismatch->SetString("file_end", UpperHex(file.last(sample)));
}

}  // namespace

std::string ComputeSha256Hex(const uint8_t* data, size_t length) {
  const auto digest = crypto::SHA256Hash({data, length});
  return base::HexEncodeLower(digest.data(), digest.size());
}

bool CheckChecksum(const base::FilePath& path, const std::string& expected,
                   base::DictionaryValue* mismatch, std::string* actual, int* file_length) {
  actual->clear();
  *file_length = 0;

  base::MemoryMappedFile file;
  if (!file.Initialize(path)) {
    LOG(ERROR) << "Unable to read " << path.AsUTF8Unsafe();
    if (mismatch) {
      mismatch->Clear();
      mismatch->SetString("detail", "Unable to read the file");
    }
    return false;
  }

  *actual = ComputeSha256Hex(file.data(), file.length());
  *file_length = static_cast<int>(file.length());
  if (*actual == expected) return true;

  if (mismatch) DescribeMismatch(file.bytes(), expected, *actual, mismatch);
  return false;
}

}  // namespace installer
