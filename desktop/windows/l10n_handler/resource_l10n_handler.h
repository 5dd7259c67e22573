// The L10nHandler over the host executable's resources: its string tables
// and its language list (TXT 134). The resources are looked up in the main
// module, so setupcore itself needs none. Thread use as for L10nHandler.
#ifndef DESKTOP_WINDOWS_L10N_HANDLER_RESOURCE_L10N_HANDLER_H_
#define DESKTOP_WINDOWS_L10N_HANDLER_RESOURCE_L10N_HANDLER_H_

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "desktop/windows/l10n_handler/l10n_handler.h"

namespace l10n {

// The Windows language of a tag ("de" → 0x0407), compared without regard to
// ASCII case. Unknown and empty tags give 0 (language neutral).
LANGID LanguageTagToLangId(std::wstring_view tag);

// The tag the tables use for an older ISO 639 code: "no", "pt" and "tl" are
// "nb", "pt-PT" and "fil"; any other tag stays as it is.
std::wstring ConvertIsoLanguageCode(std::wstring_view tag);

// The tag to use for a request of |requested|, spelt as in |available|:
//  1. the ISO 639 codes "no", "pt" and "tl" become "nb", "pt-PT" and "fil";
//  2. the request itself, when offered;
//  3. else each of |preferred| (most preferred first) as it stands and then
//     reduced to its language, with regional choices where the tables
//     distinguish them ("es-MX" → "es-419", "zh-HK" → "zh-TW", "en-AU" →
//     "en-GB", "en-IE" → "en-US");
//  4. else "en".
// A tag that is not pure ASCII is never offered.
std::wstring ChooseLanguage(std::wstring_view requested, const std::vector<std::wstring>& available,
                            const std::vector<std::wstring>& preferred);

class ResourceL10nHandler : public L10nHandler {
 public:
  ResourceL10nHandler() = default;
  ResourceL10nHandler(const ResourceL10nHandler&) = delete;
  ResourceL10nHandler& operator=(const ResourceL10nHandler&) = delete;
  ~ResourceL10nHandler() override = default;

  // ChooseLanguage with the host's languages and the thread's preferred UI
  // languages.
  std::wstring SetLanguage(std::wstring_view tag) override;
  LANGID GetLanguageId() const override;
  std::vector<std::wstring> GetAvailableLanguages() const override;
  std::wstring GetString(int id, const std::vector<std::wstring>& substitutions) const override;
  std::wstring GetStringForLanguage(std::wstring_view tag, int id) const override;

 private:
  static std::wstring LoadString(LANGID language, int id,
                                 const std::vector<std::wstring>& substitutions);

  LANGID language_id_ = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
};

}  // namespace l10n

#endif  // DESKTOP_WINDOWS_L10N_HANDLER_RESOURCE_L10N_HANDLER_H_
