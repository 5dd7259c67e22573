// Checks the string tables as a translator's reviewer would: every language
// has every text, keeps the placeholders and links that the code fills and
// follows, and gives each dialog distinct access keys.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/common/branding/build_settings.h"
#include "desktop/windows/l10n_handler/resource_l10n_handler.h"
#include "desktop/windows/l10n_handler/string_ids.h"

namespace {

constexpr wchar_t kEnglish[] = L"en";

std::vector<std::wstring> OfferedLanguages() {
  return l10n::ResourceL10nHandler().GetAvailableLanguages();
}

std::wstring Text(const std::wstring& tag, int id) {
  return l10n::ResourceL10nHandler().GetStringForLanguage(tag, id);
}

// "$1", "$2", ... in order of appearance, sorted: a translation may move
// them but must keep each.
std::vector<std::wstring> Placeholders(const std::wstring& text) {
  std::vector<std::wstring> found;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == L'$' && text[i + 1] >= L'1' && text[i + 1] <= L'9')
      found.push_back(text.substr(i, 2));
  }
  std::sort(found.begin(), found.end());
  return found;
}

size_t Count(const std::wstring& text, std::wstring_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The letter after '&' as the window matches a key press to it: by the
// system's case mapping, which knows every script; 0 when the text has none
// or the '&' is not followed by a letter.
wchar_t AccessKey(const std::wstring& text) {
  size_t at = text.find(L'&');
  if (at == std::wstring::npos || at + 1 >= text.size() || !IsCharAlphaW(text[at + 1])) return 0;
  wchar_t key = text[at + 1];
  CharLowerBuffW(&key, 1);
  return key;
}

BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR languages) {
  reinterpret_cast<std::set<LANGID>*>(languages)->insert(language);
  return TRUE;
}

// The languages that this module has a string table for, by Windows
// language id: those of the block that holds the first installer string.
std::set<LANGID> TranslatedLanguages() {
  std::set<LANGID> languages;
  ::EnumResourceLanguagesW(nullptr, RT_STRING,
                           MAKEINTRESOURCEW(IDS_FIRST_INSTALLER_STRING / 16 + 1), AddLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

TEST(StringTablesTest, LanguageListOffersEveryTranslationOnce) {
  std::vector<std::wstring> languages = OfferedLanguages();
  ASSERT_FALSE(languages.empty());
  EXPECT_EQ(languages.front(), kEnglish);
  std::multiset<LANGID> offered;
  for (const std::wstring& tag : languages) {
    // An empty line would offer the language-neutral tables, which there are
    // none of; an unknown tag would load them too.
    EXPECT_NE(l10n::LanguageTagToLangId(tag), 0) << "'" << tag << "'";
    offered.insert(l10n::LanguageTagToLangId(tag));
  }
  const std::set<LANGID> translated = TranslatedLanguages();
  EXPECT_EQ(offered, std::multiset<LANGID>(translated.begin(), translated.end()));
}

TEST(StringTablesTest, EveryLanguageHasEveryText) {
  for (const std::wstring& tag : OfferedLanguages()) {
    for (int id = IDS_FIRST_INSTALLER_STRING; id <= IDS_LAST_INSTALLER_STRING; ++id)
      EXPECT_FALSE(Text(tag, id).empty()) << tag << " " << id;
  }
}

// The language list shows each language by its own name, so no two may read
// alike (the two Spanish, French, Portuguese and Chinese forms above all).
TEST(StringTablesTest, EachLanguageHasItsOwnName) {
  std::map<std::wstring, std::wstring> named;
  for (const std::wstring& tag : OfferedLanguages()) {
    auto [it, inserted] = named.emplace(Text(tag, IDS_LANGUAGE_NAME), tag);
    EXPECT_TRUE(inserted) << tag << " is named as " << it->second;
  }
}

TEST(StringTablesTest, TranslationsKeepPlaceholdersLinksAndAccessKeys) {
  for (const std::wstring& tag : OfferedLanguages()) {
    for (int id = IDS_FIRST_INSTALLER_STRING; id <= IDS_LAST_INSTALLER_STRING; ++id) {
      SCOPED_TRACE(testing::Message() << tag << " " << id);
      std::wstring english = Text(kEnglish, id);
      std::wstring translated = Text(tag, id);
      EXPECT_EQ(Placeholders(translated), Placeholders(english));
      EXPECT_EQ(Count(translated, L"<a href=\"tos\">"), Count(english, L"<a href=\"tos\">"));
      EXPECT_EQ(Count(translated, L"</a>"), Count(english, L"</a>"));
      EXPECT_EQ(Count(translated, L"&"), Count(english, L"&"));
      // The product's names are the same in every language.
      for (std::wstring_view name : {L"Tarna", L"TARNA."}) {
        if (Count(english, name) != 0) {
          EXPECT_NE(Count(translated, name), 0u) << translated;
        }
      }
    }
  }
}

// Chinese text takes the full-width marks; only an access key keeps its
// Latin letter in ASCII parentheses. Link texts are the maker's addresses.
TEST(StringTablesTest, ChineseTextsUseFullWidthPunctuation) {
  for (const wchar_t* tag : {L"zh-cn", L"zh-tw"}) {
    for (int id = IDS_FIRST_INSTALLER_STRING; id <= IDS_LAST_INSTALLER_STRING; ++id) {
      std::wstring text = Text(tag, id);
      SCOPED_TRACE(testing::Message() << tag << " " << id);
      if (size_t link = text.find(L"<a "); link != std::wstring::npos)
        text.erase(link, text.find(L"</a>", link) - link);
      for (size_t at = text.find_first_of(L",:?!()"); at != std::wstring::npos;
           at = text.find_first_of(L",:?!()", at + 1)) {
        const bool access_key = (text[at] == L'(' && text.compare(at, 2, L"(&") == 0) ||
                                (text[at] == L')' && at >= 2 && text[at - 2] == L'&');
        EXPECT_TRUE(access_key) << "'" << static_cast<char>(text[at]) << "' at " << at;
      }
    }
  }
}

// Controls that share a window, so whose access keys must differ.
const std::vector<int> kDialogs[] = {
    // The installer's window with its options panel.
    {IDS_OPTIONS, IDS_BACK, IDS_LANGUAGE, IDS_INSTALL_FOR, IDS_INSTALL_PATH, IDS_CHANGE,
     IDS_MAKE_DEFAULT_BROWSER, IDS_IMPORT_BROWSER_DATA, IDS_SHARE_USAGE_DATA, IDS_TRY_AGAIN,
     IDS_GET_FULL_INSTALLER},
    // The uninstaller's window.
    {IDS_BACK, IDS_TRY_AGAIN, IDS_UNINSTALL, IDS_DELETE_USER_DATA},
    {IDS_YES, IDS_NO},
};

TEST(StringTablesTest, AccessKeysDifferWithinADialog) {
  for (const std::wstring& tag : OfferedLanguages()) {
    for (const std::vector<int>& dialog : kDialogs) {
      std::map<wchar_t, int> owner;
      for (int id : dialog) {
        wchar_t key = AccessKey(Text(tag, id));
        ASSERT_NE(key, 0) << tag << " " << id;
        auto [it, inserted] = owner.emplace(key, id);
        EXPECT_TRUE(inserted) << tag << ": " << id << " and " << it->second << " share '"
                              << static_cast<char>(key < 128 ? key : '?') << "'";
      }
    }
  }
}

// Texts whose characters the resource compiler could get wrong: quotes,
// non-ASCII letters, the link built from the home-page setting.
TEST(StringTablesTest, TextsSurviveTheResourceCompiler) {
  EXPECT_EQ(Text(kEnglish, IDS_TERMS_OF_SERVICE_NOTICE),
            L"By clicking on \"$1\" you are agreeing to Tarna's <a href=\"tos\">Terms of "
            L"Service</a>");
  EXPECT_EQ(Text(kEnglish, IDS_DOWNLOADING), L"Downloading\u2026");
  EXPECT_EQ(Text(L"de", IDS_BACK), L"&Zur\u00fcck");
  EXPECT_EQ(Text(L"ru", IDS_LANGUAGE_NAME), L"\u0420\u0443\u0441\u0441\u043a\u0438\u0439");
  EXPECT_EQ(Text(L"ja", IDS_LANGUAGE_NAME), L"\u65e5\u672c\u8a9e");
  EXPECT_EQ(Text(L"pt-br", IDS_LANGUAGE_NAME), L"Portugu\u00eas (Brasil)");
  EXPECT_EQ(Text(L"sr", IDS_LANGUAGE_NAME), L"\u0421\u0440\u043f\u0441\u043a\u0438");
  EXPECT_EQ(Text(L"te", IDS_LANGUAGE_NAME), L"\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41");

  std::wstring corrupted = Text(kEnglish, IDS_CORRUPTED_INSTALLER_TEXT);
  const std::wstring kOpen = L"<a href=\"tos\">";
  size_t open = corrupted.find(kOpen);
  size_t close = corrupted.find(L"</a>");
  ASSERT_NE(open, std::wstring::npos);
  ASSERT_NE(close, std::wstring::npos);
  std::wstring link_text = corrupted.substr(open + kOpen.size(), close - open - kOpen.size());
  EXPECT_FALSE(link_text.empty());
  EXPECT_NE(std::wstring_view(branding::kHomepageUrl).find(link_text), std::wstring::npos)
      << link_text;
  EXPECT_TRUE(corrupted.starts_with(L"The installer file appears corrupted. Please go to "));
  EXPECT_TRUE(corrupted.ends_with(L"</a> and download Tarna again."));
}

}  // namespace
