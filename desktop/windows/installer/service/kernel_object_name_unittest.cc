#include "desktop/windows/installer/service/kernel_object_name.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

TEST(KernelObjectNameTest, MakeKernelObjectName) {
  EXPECT_EQ(L"Global\\TarnaInstaller/PackageReady/C:/PROGRAM FILES/TARNA",
            MakeKernelObjectName(L"TarnaInstaller/PackageReady",
                                 base::FilePath(L"C:\\Program Files\\Tarna"), true));
  // The base name's backslashes go too: only the namespace keeps one.
  EXPECT_EQ(L"Local\\a/b/C:/X", MakeKernelObjectName(L"a\\b", base::FilePath(L"C:\\x\\"), false));
}

}  // namespace
}  // namespace installer
