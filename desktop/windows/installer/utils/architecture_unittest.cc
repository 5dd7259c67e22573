#include "desktop/windows/installer/utils/architecture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"

namespace installer {
namespace {

TEST(ArchitectureTest, Names) {
  struct {
    int architecture;
    const char* name;
    const char* lower_name;
  } const kCases[] = {
      {kArchitectureX86, "X86", "x86"},
      {kArchitectureX64, "X64", "x64"},
      {kArchitectureInvalid, "invalid", "invalid"},
      {3, "", ""},
      {-1, "", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.name, ArchitectureToString(c.architecture));
    EXPECT_EQ(c.lower_name, ArchitectureToLowerString(c.architecture));
  }
}

// The smallest header that names a machine: "MZ", the offset of the PE
// header at 0x3C, "PE\0\0" and the machine field behind it.
std::string MakeImageHeader(uint32_t pe_offset, uint16_t machine) {
  std::string image(0x80, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  std::memcpy(&image[0x3C], &pe_offset, sizeof(pe_offset));
  if (pe_offset + 6 <= image.size()) {
    std::memcpy(&image[pe_offset], "PE\0\0", 4);
    std::memcpy(&image[pe_offset + 4], &machine, sizeof(machine));
  }
  return image;
}

TEST(ArchitectureTest, GetExecutableArchitecture) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const std::string i386 = MakeImageHeader(0x40, IMAGE_FILE_MACHINE_I386);
  std::string wrong_signature = i386;
  wrong_signature[0x41] = 'X';
  struct {
    const char* name;
    std::string bytes;
    Architecture architecture;
  } const kCases[] = {
      {"i386", i386, kArchitectureX86},
      {"x86-64", MakeImageHeader(0x40, IMAGE_FILE_MACHINE_AMD64), kArchitectureX64},
      {"arm", MakeImageHeader(0x40, IMAGE_FILE_MACHINE_ARMNT), kArchitectureX64},
      {"arm64", MakeImageHeader(0x48, 0xAA64), kArchitectureX64},
      {"empty", "", kArchitectureInvalid},
      {"no dos signature", "ZM" + i386.substr(2), kArchitectureInvalid},
      {"wrong pe signature", wrong_signature, kArchitectureInvalid},
      {"cut before the header offset", "MZ" + std::string(0x38, '\0'), kArchitectureInvalid},
      {"header offset beyond the end", MakeImageHeader(0x1000, 0), kArchitectureInvalid},
      {"header offset that wraps", MakeImageHeader(0xFFFFFFFE, 0), kArchitectureInvalid},
      // The signature fits, the machine field does not.
      {"cut inside the header", i386.substr(0, 0x45), kArchitectureInvalid},
  };
  for (const auto& c : kCases) {
    const base::FilePath file = temp.GetPath().AppendASCII(c.name);
    ASSERT_TRUE(base::WriteFile(file, c.bytes));
    EXPECT_EQ(c.architecture, GetExecutableArchitecture(file)) << c.name;
  }
  EXPECT_EQ(kArchitectureInvalid, GetExecutableArchitecture(temp.GetPath().Append(L"missing")));
  EXPECT_EQ(kArchitectureInvalid, GetExecutableArchitecture(temp.GetPath()));

  base::FilePath this_executable;
  ASSERT_TRUE(base::PathService::Get(base::FILE_EXE, &this_executable));
  EXPECT_EQ(kArchitectureX86, GetExecutableArchitecture(this_executable));
}

}  // namespace
}  // namespace installer
