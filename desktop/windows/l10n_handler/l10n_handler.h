// Every text that the installer shows comes through one L10nHandler, in the
// one language chosen for the run. The process-wide handler is made on first
// use; its language is set on the main thread at start-up and on settings
// changes, and strings are read on the UI thread.
#ifndef DESKTOP_WINDOWS_L10N_HANDLER_L10N_HANDLER_H_
#define DESKTOP_WINDOWS_L10N_HANDLER_L10N_HANDLER_H_

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace l10n {

class L10nHandler {
 public:
  virtual ~L10nHandler() = default;

  // Chooses the run's language for the request |tag| (a language tag such as
  // "de" or "pt-BR") among the languages offered, falling back on the user's
  // preferred languages and then English. Returns the tag it chose.
  virtual std::wstring SetLanguage(std::wstring_view tag) = 0;
  virtual LANGID GetLanguageId() const = 0;
  // The tags that the host offers, one a line of its language list, in order.
  virtual std::vector<std::wstring> GetAvailableLanguages() const = 0;
  // String |id| in the current language with "$1" to "$9" filled from
  // |substitutions|; with none, the text as it stands. Empty when the
  // language has no such string: there is no fallback to another language.
  virtual std::wstring GetString(int id, const std::vector<std::wstring>& substitutions) const = 0;
  virtual std::wstring GetStringForLanguage(std::wstring_view tag, int id) const = 0;
};

using L10nHandlerFactory = std::unique_ptr<L10nHandler> (*)();

// The process-wide handler, made by the factory on first use. Thread-safe.
L10nHandler& GetL10nHandler();

// Replaces the factory and drops the handler made so far, so that the next
// GetL10nHandler makes a new one; returns the previous factory. Only while no
// caller holds the handler: before start-up reads any text.
L10nHandlerFactory SetL10nHandlerFactory(L10nHandlerFactory factory);

// The process-wide handler's SetLanguage and GetString.
std::wstring SetLocalizationLanguage(std::wstring_view tag);
std::wstring GetLocalizedString(int id);
std::wstring GetLocalizedString(int id, const std::wstring& substitution1);
std::wstring GetLocalizedString(int id, const std::wstring& substitution1,
                                const std::wstring& substitution2);

}  // namespace l10n

#endif  // DESKTOP_WINDOWS_L10N_HANDLER_L10N_HANDLER_H_
