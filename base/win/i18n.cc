#include "base/win/i18n.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

namespace base::win::i18n {

namespace {

// Looked up at run time: the platform layer is also linked into code that
// must load where these functions are missing.
using GetThreadPreferredUILanguagesFn = BOOL(WINAPI*)(DWORD, PULONG, PZZWSTR, PULONG);
using LCIDToLocaleNameFn = int(WINAPI*)(LCID, LPWSTR, int, DWORD);

template <typename Fn>
Fn Kernel32Function(const char* name) {
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (!kernel32) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(kernel32, name)));
}

// Splits a list of strings that ends with an empty one.
std::vector<std::wstring> SplitMultiString(const wchar_t* multi, size_t size) {
  std::vector<std::wstring> result;
  std::wstring_view rest(multi, size);
  while (!rest.empty() && rest.front() != L'\0') {
    size_t end = rest.find(L'\0');
    if (end == std::wstring_view::npos) end = rest.size();
    result.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == rest.size() ? end : end + 1);
  }
  return result;
}

bool GetPreferredLanguages(std::vector<std::wstring>* languages) {
  auto get_languages =
      Kernel32Function<GetThreadPreferredUILanguagesFn>("GetThreadPreferredUILanguages");
  if (!get_languages) return false;
  constexpr DWORD kFlags = MUI_MERGE_USER_FALLBACK | MUI_MERGE_SYSTEM_FALLBACK | MUI_LANGUAGE_NAME;
  ULONG count = 0;
  ULONG size = 0;
  if (!get_languages(kFlags, &count, nullptr, &size) || size == 0) return false;
  std::wstring buffer(size, L'\0');
  if (!get_languages(kFlags, &count, buffer.data(), &size)) return false;
  *languages = SplitMultiString(buffer.data(), std::min<size_t>(size, buffer.size()));
  return !languages->empty();
}

// "xx-YY" from the ISO names of |language|; empty when it has none.
std::wstring LocaleNameFromIsoCodes(LCID language) {
  wchar_t code[LOCALE_NAME_MAX_LENGTH];
  if (!::GetLocaleInfoW(language, LOCALE_SISO639LANGNAME, code, LOCALE_NAME_MAX_LENGTH)) return {};
  std::wstring name = code;
  if (::GetLocaleInfoW(language, LOCALE_SISO3166CTRYNAME, code, LOCALE_NAME_MAX_LENGTH) &&
      code[0] != L'\0') {
    name += L'-';
    name += code;
  }
  return name;
}

std::wstring UserDefaultUILanguageName() {
  LCID language = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (auto to_name = Kernel32Function<LCIDToLocaleNameFn>("LCIDToLocaleName")) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    if (to_name(language, name, LOCALE_NAME_MAX_LENGTH, 0) > 1) return name;
  }
  return LocaleNameFromIsoCodes(language);
}

}  // namespace

std::vector<std::wstring> GetThreadPreferredUILanguageList() {
  std::vector<std::wstring> languages;
  if (GetPreferredLanguages(&languages)) return languages;
  std::wstring fallback = UserDefaultUILanguageName();
  if (!fallback.empty()) languages.push_back(std::move(fallback));
  return languages;
}

}  // namespace base::win::i18n
