#include "desktop/windows/installer/service/security_object_name.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

TEST(SecurityObjectNameTest, GetSecurityObjectName) {
  EXPECT_EQ(L"MACHINE\\Software\\Tarna",
            GetSecurityObjectName(HKEY_LOCAL_MACHINE, L"Software\\Tarna"));
  EXPECT_EQ(L"CURRENT_USER\\x", GetSecurityObjectName(HKEY_CURRENT_USER, L"x"));
  EXPECT_EQ(L"CLASSES_ROOT\\x", GetSecurityObjectName(HKEY_CLASSES_ROOT, L"x"));
  EXPECT_EQ(L"USERS\\x", GetSecurityObjectName(HKEY_USERS, L"x"));
  EXPECT_EQ(L"", GetSecurityObjectName(HKEY_CURRENT_CONFIG, L"x"));
}

}  // namespace
}  // namespace installer
