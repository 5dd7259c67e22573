#include "base/win/registry.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/guid.h"
#include "base/strings/utf_string_conversions.h"

namespace base::win {
namespace {

constexpr wchar_t kTestRoot[] = L"Software\\TarnaRegistryTest";

// Each test works under its own key in HKCU and removes it afterwards.
class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = std::wstring(kTestRoot) + L"\\" + UTF8ToWide(GenerateGUID());
    ASSERT_EQ(key_.Create(HKEY_CURRENT_USER, path_.c_str(), KEY_ALL_ACCESS), ERROR_SUCCESS);
  }
  void TearDown() override {
    key_.Close();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, kTestRoot);  // Only goes when empty.
  }

  std::wstring path_;
  RegKey key_;
};

TEST_F(RegistryTest, ValuesRoundTripByType) {
  ASSERT_EQ(key_.WriteValue(L"text", L"caf\u00e9"), ERROR_SUCCESS);
  ASSERT_EQ(key_.WriteValue(L"dword", 0xfeedfaceu), ERROR_SUCCESS);
  int64_t big = 0x123456789abcdefLL;
  ASSERT_EQ(key_.WriteValue(L"qword", &big, sizeof(big), REG_QWORD), ERROR_SUCCESS);
  const wchar_t kExpand[] = L"%SystemRoot%\\x";
  ASSERT_EQ(key_.WriteValue(L"expand", kExpand, sizeof(kExpand), REG_EXPAND_SZ), ERROR_SUCCESS);
  const uint8_t kBytes[] = {0, 1, 2, 255};
  ASSERT_EQ(key_.WriteValue(L"bytes", kBytes, sizeof(kBytes), REG_BINARY), ERROR_SUCCESS);
  // Stored without its terminator, as other programs sometimes write text.
  ASSERT_EQ(key_.WriteValue(L"bare", L"abc", 3 * sizeof(wchar_t), REG_SZ), ERROR_SUCCESS);

  std::wstring text;
  EXPECT_EQ(key_.ReadValue(L"text", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"caf\u00e9");
  EXPECT_EQ(key_.ReadValue(L"bare", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"abc");
  EXPECT_EQ(key_.ReadValue(L"expand", &text), ERROR_SUCCESS);
  EXPECT_EQ(text.find(L'%'), std::wstring::npos) << text;
  EXPECT_TRUE(text.ends_with(L"\\x"));
  DWORD dword = 0;
  EXPECT_EQ(key_.ReadValueDW(L"dword", &dword), ERROR_SUCCESS);
  EXPECT_EQ(dword, 0xfeedfaceu);
  std::vector<uint8_t> bytes;
  DWORD type = REG_NONE;
  EXPECT_EQ(key_.ReadValue(L"bytes", &bytes, &type), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(bytes, std::vector<uint8_t>(std::begin(kBytes), std::end(kBytes)));

  // A value of another type is refused, not misread.
  EXPECT_EQ(key_.ReadValue(L"dword", &text), ERROR_UNSUPPORTED_TYPE);
  EXPECT_EQ(key_.ReadValueDW(L"qword", &dword), ERROR_UNSUPPORTED_TYPE);
  EXPECT_EQ(key_.ReadValue(L"missing", &text), ERROR_FILE_NOT_FOUND);

  EXPECT_TRUE(key_.HasValue(L"text"));
  EXPECT_EQ(key_.GetValueCount(), 6u);
  EXPECT_EQ(key_.DeleteValue(L"text"), ERROR_SUCCESS);
  EXPECT_FALSE(key_.HasValue(L"text"));
}

TEST_F(RegistryTest, DeleteKeyRemovesAWholeTreeAndRefusesAnEmptyName) {
  RegKey child;
  ASSERT_EQ(child.Create(key_.Handle(), L"a\\b\\c", KEY_ALL_ACCESS), ERROR_SUCCESS);
  ASSERT_EQ(child.WriteValue(L"v", 1u), ERROR_SUCCESS);
  ASSERT_EQ(child.Create(key_.Handle(), L"a\\b\\c\\d", KEY_ALL_ACCESS), ERROR_SUCCESS);
  ASSERT_EQ(child.WriteValue(L"w", 2u), ERROR_SUCCESS);
  child.Close();
  RegKey sibling(key_.Handle(), L"a\\e", KEY_WRITE);
  ASSERT_TRUE(sibling.Valid());
  sibling.Close();

  EXPECT_EQ(key_.DeleteKey(L""), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(key_.DeleteKey(L"a"), ERROR_SUCCESS);
  EXPECT_EQ(child.Open(key_.Handle(), L"a", KEY_READ), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key_.DeleteKey(L"a"), ERROR_FILE_NOT_FOUND);
  // The test key itself is still there.
  EXPECT_EQ(child.Open(HKEY_CURRENT_USER, path_.c_str(), KEY_READ), ERROR_SUCCESS);
}

TEST_F(RegistryTest, IteratorsSeeEverythingAndSurviveDeletion) {
  for (const wchar_t* name : {L"one", L"two", L"three"}) {
    ASSERT_EQ(key_.WriteValue(name, name), ERROR_SUCCESS);
    RegKey sub;
    ASSERT_EQ(sub.Create(key_.Handle(), name, KEY_WRITE), ERROR_SUCCESS);
  }
  std::map<std::wstring, std::wstring> values;
  for (RegistryValueIterator it(HKEY_CURRENT_USER, path_.c_str()); it.Valid(); ++it) {
    EXPECT_EQ(it.Type(), static_cast<DWORD>(REG_SZ));
    values[it.Name()] = it.Value();
    // Deleting the value at hand does not skip any other.
    EXPECT_EQ(key_.DeleteValue(it.Name()), ERROR_SUCCESS);
  }
  EXPECT_EQ(values, (std::map<std::wstring, std::wstring>{
                        {L"one", L"one"}, {L"two", L"two"}, {L"three", L"three"}}));
  EXPECT_EQ(key_.GetValueCount(), 0u);

  std::set<std::wstring> keys;
  RegistryKeyIterator it(HKEY_CURRENT_USER, path_.c_str());
  EXPECT_EQ(it.SubkeyCount(), 3u);
  for (; it.Valid(); ++it) {
    keys.insert(it.Name());
    EXPECT_EQ(key_.DeleteKey(it.Name()), ERROR_SUCCESS);
  }
  EXPECT_EQ(keys, (std::set<std::wstring>{L"one", L"two", L"three"}));

  EXPECT_FALSE(RegistryKeyIterator(HKEY_CURRENT_USER, L"Software\\NoSuchKeyHere").Valid());
}

TEST_F(RegistryTest, DeleteKeyKeepsToTheViewOfItsKey) {
  // HKLM\Software is split between the 32- and 64-bit views on 64-bit Windows;
  // HKCU\Software is shared, so the view is checked on the machine key. A
  // 32-bit system has one view and ignores the flag: the same steps hold.
  std::wstring name = L"Software\\TarnaViewTest" + UTF8ToWide(GenerateGUID());
  // The tree exists in the 64-bit view only, so a walk in the 32-bit view
  // would not find it.
  RegKey native;
  ASSERT_EQ(native.Create(HKEY_LOCAL_MACHINE, (name + L"\\child").c_str(),
                          KEY_ALL_ACCESS | KEY_WOW64_64KEY),
            ERROR_SUCCESS);
  native.Close();
  RegKey probe;
  RegKey software;
  ASSERT_EQ(software.Open(HKEY_LOCAL_MACHINE, L"Software", KEY_ALL_ACCESS | KEY_WOW64_64KEY),
            ERROR_SUCCESS);
  EXPECT_EQ(software.DeleteKey(name.substr(9).c_str()), ERROR_SUCCESS);
  EXPECT_EQ(probe.Open(HKEY_LOCAL_MACHINE, name.c_str(), KEY_READ | KEY_WOW64_64KEY),
            ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace base::win
