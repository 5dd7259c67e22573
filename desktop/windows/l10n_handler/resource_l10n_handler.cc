#include "desktop/windows/l10n_handler/resource_l10n_handler.h"

#include <array>
#include <string_view>

#include "base/logging.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/i18n.h"

namespace l10n {

namespace {

// Resource TXT 134 of the host executable: one language tag a line.
constexpr int kLanguageListResourceId = 134;
constexpr wchar_t kTextResourceType[] = L"TXT";

// A string table is stored in blocks of 16 strings; block n / 16 + 1 holds
// string n as entry n % 16, each entry a character count and the characters.
constexpr int kStringsPerBlock = 16;
constexpr int kLargestStringId = 0xFFFF;

constexpr wchar_t kFallbackLanguage[] = L"en";

struct LanguageTag {
  const char* tag;
  LANGID language_id;
};

// Searched in this order, first match wins.
constexpr LanguageTag kLanguageTags[] = {
    {"el", 0x0408},    {"gu", 0x0447},    {"en", 0x0409},    {"userdefault", 0x0400},
    {"fr-ca", 0x0C0C}, {"vi", 0x042A},    {"ca", 0x0403},    {"fake-bidi", 0x040D},
    {"am", 0x045E},    {"it", 0x0410},    {"iw", 0x040D},    {"kn", 0x044B},
    {"zh-hk", 0x0C04}, {"ar", 0x0401},    {"ml", 0x044C},    {"zu", 0x0435},
    {"cs", 0x0405},    {"et", 0x0425},    {"gl", 0x0456},    {"id", 0x0421},
    {"es", 0x0C0A},    {"en-gb", 0x0809}, {"ru", 0x0419},    {"eu", 0x042D},
    {"nl", 0x0413},    {"nn", 0x0814},    {"no", 0x0414},    {"nb", 0x0414},
    {"af", 0x0436},    {"tr", 0x041F},    {"tl", 0x0400},    {"lv", 0x0426},
    {"lt", 0x0427},    {"pa", 0x0446},    {"sw", 0x0441},    {"th", 0x041E},
    {"te", 0x044A},    {"ro", 0x0418},    {"is", 0x040F},    {"fil", 0x0464},
    {"ta", 0x0449},    {"be", 0x0423},    {"fr", 0x040C},    {"bg", 0x0402},
    {"ms", 0x043E},    {"sl", 0x0424},    {"hr", 0x041A},    {"bn", 0x0445},
    {"de", 0x0407},    {"hu", 0x040E},    {"fa", 0x0429},    {"neutral", 0x0000},
    {"hi", 0x0439},    {"pt-br", 0x0416}, {"sa", 0x044F},    {"fi", 0x040B},
    {"da", 0x0406},    {"ja", 0x0411},    {"he", 0x040D},    {"es-419", 0x080A},
    {"ne", 0x0461},    {"pt-pt", 0x0816}, {"zh-tw", 0x0404}, {"ko", 0x0412},
    {"sv", 0x041D},    {"ur", 0x0420},    {"sk", 0x041B},    {"zh-cn", 0x0804},
    {"si", 0x045B},    {"pl", 0x0415},    {"uk", 0x0422},    {"sr", 0x0C1A},
    {"ti", 0x0873},    {"mr", 0x044E},    {"or", 0x0448},
};

// ISO 639 codes that a caller may pass for languages the tables name
// otherwise. Only Norwegian is converted as well when a preferred language
// is reduced to its language part: Windows names Filipino "fil", as the
// tables do, and Portuguese of another region is not taken for European
// Portuguese.
struct LanguageAlias {
  const char* from;
  const wchar_t* to;
  bool as_language_part;
};

constexpr LanguageAlias kLanguageAliases[] = {
    {"no", L"nb", true},
    {"pt", L"pt-PT", false},
    {"tl", L"fil", false},
};

// Regional variants that have tables of their own: |language| in one of
// |regions| becomes |match|; in any other region, |otherwise|.
struct RegionalChoice {
  const char* language;
  std::array<const char*, 4> regions;  // Unused slots are null.
  const wchar_t* match;
  const wchar_t* otherwise;
};

constexpr RegionalChoice kRegionalChoices[] = {
    {"es", {"es"}, L"es", L"es-419"},
    {"zh", {"hk", "mo"}, L"zh-TW", L"zh-CN"},
    {"en", {"au", "ca", "nz", "za"}, L"en-GB", L"en-US"},
};

// "de-AT" → "de", "zh-HK" → "zh-TW"; an entry without a region, or whose
// first character is the '-', stays as it is.
std::wstring AdjustPreferredLanguage(std::wstring_view entry) {
  size_t dash = entry.find(L'-');
  if (dash == std::wstring_view::npos || dash == 0) return std::wstring(entry);
  std::wstring_view language = entry.substr(0, dash);
  std::wstring_view region = entry.substr(dash + 1);
  for (const RegionalChoice& choice : kRegionalChoices) {
    if (!base::LowerCaseEqualsASCII(language, choice.language)) continue;
    for (const char* match : choice.regions) {
      if (match && base::LowerCaseEqualsASCII(region, match)) return choice.match;
    }
    return choice.otherwise;
  }
  for (const LanguageAlias& alias : kLanguageAliases) {
    if (alias.as_language_part && base::LowerCaseEqualsASCII(language, alias.from)) return alias.to;
  }
  return std::wstring(language);
}

// The entry of |available| that names |tag|, or null.
const std::wstring* FindAvailable(std::wstring_view tag,
                                  const std::vector<std::wstring>& available) {
  if (!base::IsStringASCII(tag)) return nullptr;
  for (const std::wstring& offered : available) {
    if (base::EqualsCaseInsensitiveASCII(offered, tag)) return &offered;
  }
  return nullptr;
}

std::string_view TextResource(int id) {
  HRSRC resource = ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), kTextResourceType);
  HGLOBAL loaded = resource ? ::LoadResource(nullptr, resource) : nullptr;
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (!data) return {};
  return {static_cast<const char*>(data), ::SizeofResource(nullptr, resource)};
}

// Entry |index| of a string block of |size| bytes; empty when the block ends
// before it.
std::wstring_view StringInBlock(const void* block, DWORD size, int index) {
  std::wstring_view rest(static_cast<const wchar_t*>(block), size / sizeof(wchar_t));
  for (int entry = 0; !rest.empty(); ++entry) {
    size_t length = rest.front();
    rest.remove_prefix(1);
    if (length > rest.size()) break;
    if (entry == index) return rest.substr(0, length);
    rest.remove_prefix(length);
  }
  return {};
}

}  // namespace

std::wstring ConvertIsoLanguageCode(std::wstring_view tag) {
  for (const LanguageAlias& alias : kLanguageAliases) {
    if (base::LowerCaseEqualsASCII(tag, alias.from)) {
      VLOG(1) << "Language converted from ISO631:" << tag;
      return alias.to;
    }
  }
  return std::wstring(tag);
}

LANGID LanguageTagToLangId(std::wstring_view tag) {
  VLOG(1) << "Looking up LCID for " << tag;
  for (const LanguageTag& entry : kLanguageTags) {
    if (base::LowerCaseEqualsASCII(tag, entry.tag)) return entry.language_id;
  }
  return MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
}

std::wstring ChooseLanguage(std::wstring_view requested, const std::vector<std::wstring>& available,
                            const std::vector<std::wstring>& preferred) {
  std::wstring tag = ConvertIsoLanguageCode(requested);
  if (const std::wstring* offered = FindAvailable(tag, available)) return *offered;

  LOG(INFO) << "Language not in the available languages list: " << tag;
  for (const std::wstring& entry : preferred) {
    LOG(INFO) << "Trying language from system preferred list: " << entry;
    if (const std::wstring* offered = FindAvailable(entry, available)) return *offered;
    std::wstring candidate = AdjustPreferredLanguage(entry);
    LOG(INFO) << "Retrying after adjustments: " << candidate;
    if (const std::wstring* offered = FindAvailable(candidate, available)) return *offered;
  }
  LOG(WARNING) << "Falling back to english";
  return kFallbackLanguage;
}

std::wstring ResourceL10nHandler::SetLanguage(std::wstring_view tag) {
  std::wstring chosen = ChooseLanguage(tag, GetAvailableLanguages(),
                                       base::win::i18n::GetThreadPreferredUILanguageList());
  language_id_ = LanguageTagToLangId(chosen);
  return chosen;
}

LANGID ResourceL10nHandler::GetLanguageId() const { return language_id_; }

std::vector<std::wstring> ResourceL10nHandler::GetAvailableLanguages() const {
  std::string_view text = TextResource(kLanguageListResourceId);
  if (text.empty()) return {};
  // Empty lines are kept: an empty line offers the language-neutral tables.
  return base::SplitString(base::ASCIIToWide(text), L"\n", base::WhitespaceHandling::kTrim,
                           base::SplitResult::kAll);
}

std::wstring ResourceL10nHandler::GetString(int id,
                                            const std::vector<std::wstring>& substitutions) const {
  return LoadString(language_id_, id, substitutions);
}

std::wstring ResourceL10nHandler::GetStringForLanguage(std::wstring_view tag, int id) const {
  return LoadString(LanguageTagToLangId(tag), id, {});
}

std::wstring ResourceL10nHandler::LoadString(LANGID language, int id,
                                             const std::vector<std::wstring>& substitutions) {
  if (id < 0 || id > kLargestStringId) {
    LOG(ERROR) << "Failed to find string " << id << ": not a string id";
    return {};
  }
  HRSRC block =
      ::FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(id / kStringsPerBlock + 1), language);
  if (!block) {
    PLOG(ERROR) << "Failed to find string " << id << " for language " << language;
    return {};
  }
  HGLOBAL loaded = ::LoadResource(nullptr, block);
  if (!loaded) {
    PLOG(ERROR) << "Failed to load string " << id;
    return {};
  }
  const void* data = ::LockResource(loaded);
  if (!data) {
    PLOG(ERROR) << "Failed to lock string " << id;
    return {};
  }
  std::wstring_view text =
      StringInBlock(data, ::SizeofResource(nullptr, block), id % kStringsPerBlock);
  if (substitutions.empty()) return std::wstring(text);
  return base::ReplaceStringPlaceholders(text, substitutions);
}

}  // namespace l10n
