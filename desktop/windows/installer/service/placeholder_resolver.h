// How registry templates learn the values of their {Placeholder} names and
// where the registry values they write are recorded: the one table of the
// names, and the resolvers that fill them in. The engine implements one for
// the run it carries out; used on the engine's sequence.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_PLACEHOLDER_RESOLVER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_PLACEHOLDER_RESOLVER_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/windows/installer/service/installation_status.h"

namespace installer {

// The placeholders that registry templates may hold.
enum class Placeholder {
  kInstallFolder,
  kVersion,
  // The browser's executable file name.
  kExecutable,
  kProduct,
  kCompany,
  kCompanyRegistryKey,
  kStream,
  // The uninstall entry's key path below the root.
  kUninstall,
  kHelpUrl,
  kCompanyUrl,
  kDownloadsUrl,
  kProgId,
  // The protocol or the file extension that the browser is made the
  // handler of.
  kProtocol,
  kExtension,
};

struct PlaceholderName {
  Placeholder placeholder;
  // As a template spells it between braces; compared exactly.
  const wchar_t* name;
};

inline constexpr PlaceholderName kPlaceholderNames[] = {
    {Placeholder::kInstallFolder, L"InstallFolder"},
    {Placeholder::kVersion, L"Version"},
    {Placeholder::kExecutable, L"Executable"},
    {Placeholder::kProduct, L"Product"},
    {Placeholder::kCompany, L"Company"},
    {Placeholder::kCompanyRegistryKey, L"CompanyRegistryKey"},
    {Placeholder::kStream, L"Stream"},
    {Placeholder::kUninstall, L"Uninstall"},
    {Placeholder::kHelpUrl, L"HelpURL"},
    {Placeholder::kCompanyUrl, L"CompanyURL"},
    {Placeholder::kDownloadsUrl, L"DownloadsURL"},
    {Placeholder::kProgId, L"ProgID"},
    {Placeholder::kProtocol, L"Protocol"},
    {Placeholder::kExtension, L"Extension"},
};

// The placeholder named |name| (without braces); none for any other text.
constexpr std::optional<Placeholder> FindPlaceholder(std::wstring_view name) {
  for (const PlaceholderName& entry : kPlaceholderNames) {
    if (name == entry.name) return entry.placeholder;
  }
  return std::nullopt;
}

constexpr const wchar_t* GetPlaceholderName(Placeholder placeholder) {
  for (const PlaceholderName& entry : kPlaceholderNames) {
    if (entry.placeholder == placeholder) return entry.name;
  }
  return L"";
}

// Whether every {name} of |text| is a name of the table, found as the
// expansion of the registry rows finds names. Tables of rows assert it of
// themselves, so that a misspelt name fails the build instead of being
// written as its bare name.
constexpr bool HoldsOnlyKnownPlaceholders(const wchar_t* text) {
  const std::wstring_view source = text ? text : L"";
  size_t position = 0;
  while (true) {
    const size_t open = source.find(L'{', position);
    const size_t close = open == std::wstring_view::npos ? open : source.find(L'}', open + 1);
    if (close == std::wstring_view::npos) return true;
    if (!FindPlaceholder(source.substr(open + 1, close - open - 1))) return false;
    position = close + 1;
  }
}

class PlaceholderResolver {
 public:
  virtual ~PlaceholderResolver() = default;

  // The value of |name| (given without braces); an unknown name stands for
  // itself.
  virtual std::wstring Resolve(std::wstring_view name) = 0;

  // While registry recording is on: the new status's key list for |root|
  // (HKLM's for HKEY_LOCAL_MACHINE, HKCU's for any other root). Null when
  // recording is off.
  virtual std::vector<RegistryKeyRecord>* GetRegistryRecords(HKEY root) = 0;
};

// A resolver that only supplies values: the name is looked up in the table,
// and a name outside it, or one the resolver gives no value, stands for
// itself.
class PlaceholderValueResolver : public PlaceholderResolver {
 public:
  std::wstring Resolve(std::wstring_view name) final {
    const std::optional<Placeholder> placeholder = FindPlaceholder(name);
    std::optional<std::wstring> value;
    if (placeholder) value = GetPlaceholderValue(*placeholder);
    return value ? std::move(*value) : std::wstring(name);
  }

 protected:
  // None leaves the placeholder's name in place of a value.
  virtual std::optional<std::wstring> GetPlaceholderValue(Placeholder placeholder) = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_PLACEHOLDER_RESOLVER_H_
