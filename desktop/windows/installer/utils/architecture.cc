#include "desktop/windows/installer/utils/architecture.h"

#include "base/strings/string_util.h"

namespace installer {

namespace {

constexpr const char* kArchitectureNames[] = {"X86", "X64", "invalid"};

}  // namespace

std::string ArchitectureToString(int architecture) {
  if (architecture < 0 || architecture >= static_cast<int>(std::size(kArchitectureNames)))
    return std::string();
  return kArchitectureNames[architecture];
}

std::string ArchitectureToLowerString(int architecture) {
  return base::ToLowerASCII(ArchitectureToString(architecture));
}

}  // namespace installer
