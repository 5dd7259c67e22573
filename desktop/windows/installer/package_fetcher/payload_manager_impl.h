// Reads the trailer of an executable file through a read-only mapping that it
// keeps for its lifetime, so that a full package is written out without being
// copied into memory first. Never fails: problems end in the types none or
// corrupted.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PAYLOAD_MANAGER_IMPL_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PAYLOAD_MANAGER_IMPL_H_

#include <cstdint>
#include <span>
#include <string>

#include "base/files/file_path.h"
#include "base/files/memory_mapped_file.h"
#include "desktop/windows/installer/package_fetcher/payload_manager.h"

namespace installer {

class PayloadManagerImpl : public PayloadManager {
 public:
  // Maps and classifies |executable| at once.
  explicit PayloadManagerImpl(const base::FilePath& executable);
  PayloadManagerImpl(const PayloadManagerImpl&) = delete;
  PayloadManagerImpl& operator=(const PayloadManagerImpl&) = delete;
  ~PayloadManagerImpl() override;

  PayloadType GetPayloadType() const override;
  std::string GetPayload() const override;
  bool WritePayloadToFile(const base::FilePath& path) const override;
  void SetPayload(std::string data) override;

  // Whether |file| holds exactly the full package this executable carries.
  bool IsPayloadCopy(const base::FilePath& file) const;

 private:
  PayloadType Classify();
  // Whether a trailer ends at |end|; if so, records where its payload lies.
  bool FindTrailerEndingAt(uint64_t end);
  std::span<const uint8_t> MappedPayload() const;

  const base::FilePath executable_;
  base::MemoryMappedFile file_;
  std::string external_data_;
  uint32_t payload_length_ = 0;
  uint64_t payload_start_ = 0;
  PayloadType type_ = kPayloadNone;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_PAYLOAD_MANAGER_IMPL_H_
