#include "base/win/i18n.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace base::win::i18n {
namespace {

// The list is whatever the machine prefers; what holds everywhere is that it
// is not empty and that every entry is a whole language name, so that the
// multi-string was split at its separators and nowhere else.
TEST(I18nTest, PreferredLanguagesAreLanguageNames) {
  std::vector<std::wstring> languages = GetThreadPreferredUILanguageList();
  ASSERT_FALSE(languages.empty());
  for (const std::wstring& language : languages) {
    SCOPED_TRACE(testing::Message() << "entry of " << languages.size());
    ASSERT_GE(language.size(), 2u);
    EXPECT_TRUE(std::iswalpha(language.front()));
    for (wchar_t c : language) EXPECT_TRUE(std::iswalnum(c) || c == L'-') << int{c};
  }
}

}  // namespace
}  // namespace base::win::i18n
