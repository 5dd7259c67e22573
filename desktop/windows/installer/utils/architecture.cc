#include "desktop/windows/installer/utils/architecture.h"

#include <windows.h>

#include <cstring>
#include <span>

#include "base/files/memory_mapped_file.h"
#include "base/strings/string_util.h"

namespace installer {

namespace {

constexpr const char* kArchitectureNames[] = {"X86", "X64", "invalid"};

// Reads a T at |offset| of |bytes|; false when it does not lie wholly inside.
template <typename T>
bool ReadAt(std::span<const uint8_t> bytes, uint64_t offset, T* value) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(value, bytes.data() + offset, sizeof(T));
  return true;
}

Architecture GetImageArchitecture(std::span<const uint8_t> image) {
  WORD dos_signature = 0;
  if (!ReadAt(image, 0, &dos_signature) || dos_signature != IMAGE_DOS_SIGNATURE)
    return kArchitectureInvalid;
  DWORD nt_headers_offset = 0;
  if (!ReadAt(image, offsetof(IMAGE_DOS_HEADER, e_lfanew), &nt_headers_offset))
    return kArchitectureInvalid;
  DWORD nt_signature = 0;
  if (!ReadAt(image, nt_headers_offset, &nt_signature) || nt_signature != IMAGE_NT_SIGNATURE)
    return kArchitectureInvalid;
  WORD machine = 0;
  if (!ReadAt(image,
              uint64_t{nt_headers_offset} + offsetof(IMAGE_NT_HEADERS32, FileHeader) +
                  offsetof(IMAGE_FILE_HEADER, Machine),
              &machine))
    return kArchitectureInvalid;
  return machine == IMAGE_FILE_MACHINE_I386 ? kArchitectureX86 : kArchitectureX64;
}

}  // namespace

std::string ArchitectureToString(int architecture) {
  if (architecture < 0 || architecture >= static_cast<int>(std::size(kArchitectureNames)))
    return std::string();
  return kArchitectureNames[architecture];
}

std::string ArchitectureToLowerString(int architecture) {
  return base::ToLowerASCII(ArchitectureToString(architecture));
}

Architecture GetExecutableArchitecture(const base::FilePath& path) {
  base::MemoryMappedFile image;
  if (!image.Initialize(path)) return kArchitectureInvalid;
  return GetImageArchitecture(image.bytes());
}

}  // namespace installer
