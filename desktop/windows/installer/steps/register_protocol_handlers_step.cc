/*
 * Adds one URL scheme to an installed browser's associations and makes the browser the user's
 * default for it. Run checks the installation, then the scheme from the command line, then that
 * the associations key is recorded, and only then writes the value through the transaction.
 * MakeDefaultFor follows only a successful write, and replaces the status file when new registry
 * records came of it. Failures are logged and leave the result a success.
 */
#include "desktop/windows/installer/steps/register_protocol_handlers_step.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "base/command_line.h"
#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/service/browser_installation.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/service/transactions/change_reg_value_operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/steps/replace_status_file_operation.h"
#include "desktop/windows/installer/steps/step_names.h"

namespace installer {

namespace {

// Inclusive: a scheme of 64 characters passes, one of 65 is refused.
constexpr size_t kMaxSchemeLength = 64;

// Plain ranges instead of iswalpha, whose answer depends on the locale and may accept letters
// outside ASCII.
bool IsAsciiAlpha(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsSchemeCharacter(wchar_t c) {
  return IsAsciiAlpha(c) || IsAsciiDigit(c) || c == L'+' || c == L'-' || c == L'.';
}

std::wstring GetUrlAssociationsKey(const std::wstring& client_name) {
  return L"SOFTWARE\\Clients\\StartMenuInternet\\" + client_name +
         L"\\Capabilities\\URLAssociations";
}

// Whether the installation wrote the URL associations key itself.
bool IsRecorded(const InstallationStatus& status, const std::wstring& key_path) {
  // The status keeps its paths as UTF-8, so the key is converted once, before the search.
  const std::string path = base::WideToUTF8(key_path);
  return std::any_of(status.hklm_keys.begin(), status.hklm_keys.end(),
                     [&](const RegistryKeyRecord& record) {
                       // Registry key names ignore case, so a record that spells the path in other
                       // case still counts.
                       return base::EqualsCaseInsensitiveASCII(record.path, path);
                     });
}

}  // namespace

bool IsValidUrlScheme(std::wstring_view scheme) {
  // The test for empty must come first, as front() on an empty view is undefined.
  return !scheme.empty() && scheme.size() <= kMaxSchemeLength && IsAsciiAlpha(scheme.front()) &&
         std::all_of(scheme.begin(), scheme.end(), IsSchemeCharacter);
}

RegisterProtocolHandlersStep::RegisterProtocolHandlersStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kRegisterProtocolHandlers) {}

void RegisterProtocolHandlersStep::Run(StepResult* result, int attempt) {
  *result = StepResult(StepResult::kStepSucceeded);
  const InstallationStatus* status = existing_status();
  if (!context()->IsExistingInstallation() || !status) return;

  // Without the switch this is an empty string, which the scheme check below refuses.
  const std::wstring scheme = base::CommandLine::ForCurrentProcess()->GetSwitchValueNative(
      switches::kRegisterAsProtocolHandler);
  if (!IsValidUrlScheme(scheme)) {
    LOG(WARNING) << "Not registering for '" << scheme << "': not a URL scheme";
    return;
  }
  // The same name serves twice: as the client key's name in the path and as the data of the value
  // written under it.
  const std::wstring client_name = base::UTF8ToWide(branding::GetProgId());
  const std::wstring key_path = GetUrlAssociationsKey(client_name);
  if (!IsRecorded(*status, key_path)) {
    VLOG(1) << "The installation did not register URL associations under " << key_path;
    return;
  }
  // The size of a REG_SZ is in bytes and includes the terminating null: a name of 5 characters
  // gives (5 + 1) * 2 = 12.
  const DWORD size = static_cast<DWORD>((client_name.size() + 1) * sizeof(wchar_t));
  InstallerError error;
  // Going through the context's transaction lets a later rollback take the value back.
  if (!context()->GetTransaction()->Run(
          std::make_unique<ChangeRegValueOperation>(HKEY_LOCAL_MACHINE, key_path, scheme,
                                                    client_name.c_str(), REG_SZ, size, 0),
          &error)) {
    LOG(WARNING) << "Could not register as the handler of " << scheme << ": " << error.message;
    return;
  }
  MakeDefaultFor(scheme, *status);
}

void RegisterProtocolHandlersStep::MakeDefaultFor(const std::wstring& scheme,
                                                  const InstallationStatus& status) {
  // What making the browser the default writes into the scheme's class is
  // added to the installation's status, for its uninstallation to take back.
  InstallationStatus updated = status;
  BrowserInstallation* browser = BrowserInstallation::GetCurrent();
  browser->RecordRegistryValuesIn(&updated);
  const bool made_default = browser->SetDefaultFor(scheme, false);
  // The browser was given a pointer to a local variable, so recording ends before that variable is
  // moved from and goes out of scope.
  browser->RecordRegistryValuesIn(nullptr);
  VLOG(1) << (made_default ? "Made the default for " : "Not made the default for ") << scheme;
  // Decided by the records, not by made_default: an attempt that failed halfway may still have
  // written values that the uninstallation has to know of.
  if (updated.hkcu_keys == status.hkcu_keys && updated.hklm_keys == status.hklm_keys) return;

  const base::FilePath file = context()->GetInstallFolder().Append(kInstallationStatusFileName);
  InstallerError error;
  // If this fails, the association and the default stay in place; only their record is lost, which
  // is why it is logged.
  if (!context()->GetTransaction()->Run(
          std::make_unique<ReplaceStatusFileOperation>(file, std::move(updated)), &error)) {
    LOG(WARNING) << "The handler of " << scheme
                 << " is not recorded for the uninstallation: " << error.message;
  }
}

}  // namespace installer
