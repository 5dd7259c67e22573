// The user's preferred UI languages as Windows reports them for the calling
// thread. Safe on any thread; every call asks the system afresh.
#ifndef BASE_WIN_I18N_H_
#define BASE_WIN_I18N_H_

#include <string>
#include <vector>

namespace base::win::i18n {

// Language names such as "de-DE", most preferred first, with the user's and
// the system's fallback languages merged in. Where the system cannot list
// them, the one user default UI language; empty only when even that has no
// name.
std::vector<std::wstring> GetThreadPreferredUILanguageList();

}  // namespace base::win::i18n

#endif  // BASE_WIN_I18N_H_
