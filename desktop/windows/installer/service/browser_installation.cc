#include "desktop/windows/installer/service/browser_installation.h"

#include <windows.h>

#include <limits>

#include <shlobj.h>
#include <shobjidl.h>

#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/json/json_file_value_deserializer.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/strings/wide_literal.h"
#include "base/win/com_ptr.h"
#include "base/win/newer_windows_functions.h"
#include "base/win/registry.h"
#include "base/win/windows_version.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/common/association_interfaces.h"
#include "desktop/windows/installer/common/default_handler.h"
#include "desktop/windows/installer/result/installer_features.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/installer_prefs_keys.h"
#include "desktop/windows/installer/service/json_installation_status_reader.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/service/placeholder_resolver.h"
#include "desktop/windows/installer/service/product_names.h"
#include "desktop/windows/installer/service/registry_entry.h"
#include "desktop/windows/installer/service/registry_entry_table.h"
#include "desktop/windows/installer/service/status_registry_value.h"
#include "desktop/windows/installer/service/transactions/change_reg_value_operation.h"
#include "desktop/windows/installer/service/transactions/operation.h"
#include "desktop/windows/installer/service/transactions/transaction.h"
#include "desktop/windows/installer/service/user_names.h"

namespace installer {

namespace {

constexpr wchar_t kUserNamePlaceholder[] = L"<USERNAME>";
// A profile path shorter than this cannot hold a folder and the user name.
constexpr size_t kMinProfilePathWithUserName = 10;
constexpr wchar_t kSingleProfileFolder[] = L"profile";
constexpr wchar_t kSingleProfileDataFolder[] = L"data";
constexpr wchar_t kInternalStreamPlaceholder[] = L"{InternalStream}";

constexpr wchar_t kAppUserModelIdPrefix[] = L"TarnaSoftware.TarnaWebBrowser.";
constexpr wchar_t kAutoupdateTaskPrefix[] = L"Autoupdate ";

constexpr wchar_t kHttp[] = L"http";
constexpr wchar_t kHttps[] = L"https";
constexpr wchar_t kEdgeProtocol[] = L"microsoft-edge";
// What MakeDefaultBrowser claims besides http, in this order.
constexpr const wchar_t* kDefaultBrowserAssociations[] = {
    kHttps,  L"ftp",         L".crx",   L".htm", L".html",
    L".nex", L".trdownload", L".shtml", L".xht", L".xhtml"};

constexpr wchar_t kStartMenuInternetClient[] = L"StartmenuInternet";
constexpr wchar_t kStartMenuInternetKey[] = L"Software\\Clients\\StartMenuInternet";
constexpr wchar_t kPreviousDefaultBrowserValue[] = L"Previous Default Browser";
constexpr wchar_t kMachineClassesPrefix[] = L"SOFTWARE\\Classes\\";
constexpr wchar_t kUserChoiceRoot[] = L"Software\\Microsoft\\Windows\\";
constexpr wchar_t kExtensionChoices[] = L"CurrentVersion\\Explorer\\FileExts\\";
constexpr wchar_t kProtocolChoices[] = L"Shell\\Associations\\UrlAssociations\\";
constexpr wchar_t kUserChoiceKey[] = L"\\UserChoice";
constexpr wchar_t kProgIdValue[] = L"ProgId";
constexpr wchar_t kOpenCommandKey[] = L"\\shell\\open\\command";

constexpr base::win::Version kVista = base::win::VERSION_VISTA;
constexpr RegistryRowRoot kCurrentUserOnly = RegistryRowRoot::kCurrentUser;
constexpr RegistryRowRoot kLocalMachineOnly = RegistryRowRoot::kLocalMachine;
// The handler values written into other programs' types and protocols.
constexpr int kAtUninstall = kCleanValuesAtUninstallOnly;

// A protocol's open command has always named the starter in lower case.
constexpr auto kProtocolOpenCommand =
    base::JoinWideLiterals(L"\"{InstallFolder}\\", kStarterFileName, L"\" -noautoupdate -- \"%1\"");

// clang-format off
// Fields left out hold their defaults (registry_entry.h).
// The last row of each association table clears the user's own choice.
constexpr RegistryEntryTemplate kFileExtensionRows[] = {
    {.key = L"Software\\Classes\\{Extension}", .type = REG_SZ, .data = {.text = L"{ProgID}"}, .clean = kAtUninstall},
    {.key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\{Extension}\\UserChoice", .value_name = L"Progid", .type = kRegDeleteValue, .min_windows_version = kVista, .root = kCurrentUserOnly, .clean = kAtUninstall},
};

constexpr RegistryEntryTemplate kProtocolRows[] = {
    {.key = L"Software\\Classes\\{Protocol}", .value_name = L"EditFlags", .type = REG_DWORD, .data = {.number = 2}, .clean = kAtUninstall},
    {.key = L"Software\\Classes\\{Protocol}", .value_name = L"URL Protocol", .type = REG_SZ, .data = {.text = L""}, .clean = kAtUninstall},
    {.key = L"Software\\Classes\\{Protocol}\\DefaultIcon", .type = REG_SZ, .data = {.text = kRegisteredStarterIcon.chars}, .clean = kAtUninstall},
    {.key = L"Software\\Classes\\{Protocol}\\shell\\open\\command", .type = REG_SZ, .data = {.text = kProtocolOpenCommand.chars}, .clean = kAtUninstall},
    {.key = L"Software\\Classes\\{Protocol}\\shell\\open\\ddeexec", .type = kRegDeleteKey, .root = kLocalMachineOnly, .clean = kAtUninstall},
    {.key = L"Software\\Classes\\{Protocol}\\shell\\open\\ddeexec", .type = REG_SZ, .data = {.text = L""}, .root = kCurrentUserOnly, .clean = kAtUninstall},
    {.key = L"Software\\Classes\\{Protocol}\\shell\\open\\ddeexec\\Application", .type = REG_SZ, .data = {.text = L""}, .root = kCurrentUserOnly, .clean = kAtUninstall},
    {.key = L"Software\\Classes\\{Protocol}\\shell\\open\\ddeexec\\Topic", .type = REG_SZ, .data = {.text = L""}, .root = kCurrentUserOnly, .clean = kAtUninstall},
    {.key = L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\{Protocol}\\UserChoice", .value_name = L"Progid", .type = kRegDeleteValue, .min_windows_version = kVista, .root = kCurrentUserOnly, .clean = kAtUninstall},
};

// Its data is the command of the browser that was the default before.
constexpr RegistryEntryTemplate kPreviousDefaultBrowserRow = {
    .key = L"{CompanyRegistryKey}", .value_name = kPreviousDefaultBrowserValue, .type = REG_SZ,
    .clean = kAtUninstall};

constexpr RegistryEntryTemplate kStartMenuInternetRow = {
    .key = L"Software\\Clients\\StartMenuInternet", .type = REG_SZ, .data = {.text = L"{Product}{Stream}"},
    .clean = kAtUninstall};
// clang-format on
static_assert(HoldsOnlyKnownPlaceholders(kFileExtensionRows) &&
              HoldsOnlyKnownPlaceholders(kProtocolRows) &&
              HoldsOnlyKnownPlaceholders(kPreviousDefaultBrowserRow) &&
              HoldsOnlyKnownPlaceholders(kStartMenuInternetRow));

std::wstring GetProductName() { return base::UTF8ToWide(branding::GetProductName()); }
std::wstring GetStreamName() { return base::UTF8ToWide(branding::GetStreamName()); }
std::wstring GetProgId() { return base::UTF8ToWide(branding::GetProgId()); }

bool IsExtension(const std::wstring& name) { return !name.empty() && name.front() == L'.'; }

HKEY GetRoot(bool machine) { return machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// Fills in the association rows for one protocol or extension of the
// installation in |folder|, and records the values written in |records|
// when there are any, so that an uninstallation can take them back.
class AssociationPlaceholderResolver : public PlaceholderValueResolver {
 public:
  AssociationPlaceholderResolver(std::wstring name, const base::FilePath& folder,
                                 std::vector<RegistryKeyRecord>* records)
      : name_(std::move(name)), folder_(folder.value()), records_(records) {}

  std::vector<RegistryKeyRecord>* GetRegistryRecords(HKEY root) override { return records_; }

 private:
  std::optional<std::wstring> GetPlaceholderValue(Placeholder placeholder) override {
    switch (placeholder) {
      case Placeholder::kStream:
        return GetStreamName();
      case Placeholder::kProduct:
        return GetProductName();
      case Placeholder::kProgId:
        return GetProgId();
      case Placeholder::kProtocol:
      case Placeholder::kExtension:
        return name_;
      case Placeholder::kInstallFolder:
        return folder_;
      default:
        return std::nullopt;
    }
  }

  const std::wstring name_;
  const std::wstring folder_;
  std::vector<RegistryKeyRecord>* const records_;
};

// The key list of |status| for the root; null without a status.
std::vector<RegistryKeyRecord>* GetRootRecords(InstallationStatus* status, bool machine) {
  if (!status) return nullptr;
  return machine ? &status->hklm_keys : &status->hkcu_keys;
}

// The rows of one registry change, run as the sub-operations of one
// operation, so that a transaction keeps or undoes them together.
class RegistryRowsOperation : public Operation {
 public:
  // |resolver| must outlive Do().
  RegistryRowsOperation(std::span<const RegistryEntryTemplate> rows, PlaceholderResolver* resolver,
                        HKEY root)
      : rows_(rows), resolver_(resolver), root_(root) {}

  bool Do(Transaction* sub_operations, InstallerError* error) override {
    for (const RegistryEntryTemplate& row : rows_) {
      std::unique_ptr<Operation> operation;
      if (!RegistryEntry(row, resolver_).CreateOperation(root_, &operation))
        return error->Set(kResultFailed, "Cannot expand the row " + base::WideToUTF8(row.key));
      if (!operation) continue;
      if (!sub_operations->Run(std::move(operation), error)) {
        VLOG(1) << "Registry row " << row.key << " not written: " << error->message;
        return false;
      }
    }
    return true;
  }
  // The rows' own operations undo what was written.
  void Rollback() override {}

 private:
  const std::span<const RegistryEntryTemplate> rows_;
  PlaceholderResolver* const resolver_;
  const HKEY root_;
};

// Writes |rows| under the root: all of them, or, after the first failure,
// none. They are kept at once, or, when |into| is given, become operations
// of that transaction and are kept or undone with it. Only what was written
// is added to the records of |record_into| (when given).
bool RunRegistryRows(std::span<const RegistryEntryTemplate> rows, const std::wstring& name,
                     const base::FilePath& folder, bool machine, InstallationStatus* record_into,
                     Transaction* into) {
  std::vector<RegistryKeyRecord>* target = GetRootRecords(record_into, machine);
  std::vector<RegistryKeyRecord> records = target ? *target : std::vector<RegistryKeyRecord>();
  AssociationPlaceholderResolver resolver(name, folder, target ? &records : nullptr);
  Transaction own;
  Transaction* transaction = into ? into : &own;
  InstallerError error;
  if (!transaction->Run(std::make_unique<RegistryRowsOperation>(rows, &resolver, GetRoot(machine)),
                        &error)) {
    LOG(ERROR) << "Registry rows not written at " << error.path << ": " << error.message;
    return false;
  }
  own.Commit();
  if (target) *target = std::move(records);
  return true;
}

// The default value of |key|, with the registry's result code.
LONG ReadDefaultValue(HKEY root, const std::wstring& key, std::wstring* value) {
  base::win::RegKey reg_key;
  LONG result = reg_key.Open(root, key.c_str(), KEY_QUERY_VALUE);
  if (result != ERROR_SUCCESS) return result;
  return reg_key.ReadValue(L"", value);
}

// The leading decimal number of |text|, as far as it goes. A preference file
// is anyone's to write: a number too long for 64 bits stops at the end of the
// range instead of wrapping round.
int64_t ParseLeadingInteger(std::wstring_view text) {
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  constexpr int64_t kSmallest = std::numeric_limits<int64_t>::min();
  text = base::TrimWhitespace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) {
    negative = text.front() == L'-';
    text.remove_prefix(1);
  }
  int64_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') break;
    const int digit = c - L'0';
    if (negative) {
      if (value < (kSmallest + digit) / 10) return kSmallest;
      value = value * 10 - digit;
    } else {
      if (value > (kLargest - digit) / 10) return kLargest;
      value = value * 10 + digit;
    }
  }
  return value;
}

class CurrentBrowserInstallation : public BrowserInstallation {
 public:
  explicit CurrentBrowserInstallation(const base::FilePath& folder) : BrowserInstallation(folder) {}
};

struct ProcessInstallation {
  BrowserInstallation::Factory factory = &CreateCurrentBrowserInstallation;
  std::unique_ptr<BrowserInstallation> instance;
};

// Destroyed at exit, after every thread that used it has ended.
ProcessInstallation& GetProcessInstallation() {
  static ProcessInstallation process;
  return process;
}

}  // namespace

std::wstring MakeAutoupdateTaskName(std::wstring_view app_id) {
  return kAutoupdateTaskPrefix + std::wstring(app_id);
}

BrowserInstallation* BrowserInstallation::GetCurrent() {
  ProcessInstallation& process = GetProcessInstallation();
  if (!process.instance) process.instance = process.factory();
  return process.instance.get();
}

BrowserInstallation::Factory BrowserInstallation::SetCurrentFactory(Factory factory) {
  ProcessInstallation& process = GetProcessInstallation();
  process.instance.reset();
  return std::exchange(process.factory, factory);
}

BrowserInstallation::BrowserInstallation(const base::FilePath& folder)
    : folder_(folder), status_(std::make_unique<InstallationStatus>()) {
  ReadPreferences();
}

BrowserInstallation::BrowserInstallation(const base::FilePath& folder,
                                         std::unique_ptr<InstallationStatus> status)
    : folder_(folder),
      status_loaded_(true),
      status_(status ? std::move(status) : std::make_unique<InstallationStatus>()) {
  ReadPreferences();
}

BrowserInstallation::~BrowserInstallation() = default;

void BrowserInstallation::ReadPreferences() {
  std::optional<base::Value> prefs =
      base::JSONFileValueDeserializer(folder_.Append(kInstallerPrefsFileName))
          .Deserialize(nullptr, nullptr);
  if (prefs && prefs->is_dict()) prefs_ = std::move(prefs->GetDict());
  GetString16(kProfilePathPref, &profile_path_);
  app_registration_name_ = GetProductName() + L" " + GetStreamName();
}

const base::Value* BrowserInstallation::FindPref(std::string_view path) const {
  const base::DictionaryValue* dictionary = &prefs_;
  const base::Value* value = nullptr;
  for (const std::string& piece :
       base::SplitString(path, ".", base::WhitespaceHandling::kTrim, base::SplitResult::kAll)) {
    if (!dictionary) return nullptr;
    value = dictionary->Find(piece);
    if (!value) return nullptr;
    dictionary = value->GetIfDict();
  }
  return value;
}

bool BrowserInstallation::GetBoolean(std::string_view path, bool* value) const {
  const base::Value* pref = FindPref(path);
  return pref && pref->GetAsBoolean(value);
}

bool BrowserInstallation::GetString16(std::string_view path, std::wstring* value) const {
  const base::Value* pref = FindPref(path);
  return pref && pref->GetAsString(value);
}

bool BrowserInstallation::GetString(std::string_view path, std::string* value) const {
  const base::Value* pref = FindPref(path);
  return pref && pref->GetAsString(value);
}

bool BrowserInstallation::GetInteger(std::string_view path, int64_t* value) const {
  std::wstring text;
  if (!GetString16(path, &text)) return false;
  *value = ParseLeadingInteger(text);
  return true;
}

bool BrowserInstallation::GetList(std::string_view path, const base::ListValue** value) const {
  const base::Value* pref = FindPref(path);
  if (!pref || !pref->is_list()) return false;
  *value = &pref->GetList();
  return true;
}

const base::FilePath& BrowserInstallation::GetFolder() const { return folder_; }

const InstallationStatus& BrowserInstallation::GetStatus() const { return *status_; }

void BrowserInstallation::RecordRegistryValuesIn(InstallationStatus* status) {
  recorded_in_ = status;
}

void BrowserInstallation::RunChangesIn(Transaction* transaction) { changes_in_ = transaction; }

void BrowserInstallation::LoadStatus() {
  if (status_loaded_) return;
  status_loaded_ = true;
  // Only the installation's own file: this model describes what the
  // installation says of itself, not what could be recovered of it.
  std::string text;
  std::unique_ptr<InstallationStatus> status;
  if (ReadStatusFileText(folder_.Append(kInstallationStatusFileName), &text))
    status = JsonInstallationStatusReader().Read(text, kStatusSourcePrimary);
  status_ = status ? std::move(status) : std::make_unique<InstallationStatus>();
}

bool BrowserInstallation::IsCopyOnly() {
  LoadStatus();
  return status_->copy_only;
}

bool BrowserInstallation::IsDefaultBrowser() {
  if (!IsHandlerFor(kHttp) || !IsHandlerFor(kHttps)) return false;
  return base::win::GetVersion() > base::win::VERSION_WIN7 || IsDefaultStartMenuInternet();
}

bool BrowserInstallation::ReadAssociationCommand(const std::wstring& name, bool machine,
                                                 std::wstring* command) {
  const HKEY root = machine ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT;
  const std::wstring prefix = machine ? kMachineClassesPrefix : L"";
  std::wstring class_name;
  if (base::win::GetVersion() >= base::win::VERSION_VISTA && !machine) {
    // The user's own choice wins over every class registration.
    const std::wstring choice = std::wstring(kUserChoiceRoot) +
                                (IsExtension(name) ? kExtensionChoices : kProtocolChoices) + name +
                                kUserChoiceKey;
    base::win::RegKey key;
    LONG result = key.Open(HKEY_CURRENT_USER, choice.c_str(), KEY_QUERY_VALUE);
    if (result == ERROR_SUCCESS) result = key.ReadValue(kProgIdValue, &class_name);
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) return false;
  }
  if (class_name.empty()) {
    if (!IsExtension(name)) {
      class_name = name;
    } else if (ReadDefaultValue(root, prefix + name, &class_name) != ERROR_SUCCESS) {
      return false;
    }
  }
  return ReadDefaultValue(root, prefix + class_name + kOpenCommandKey, command) == ERROR_SUCCESS;
}

bool BrowserInstallation::IsHandlerFor(const std::wstring& name) {
  std::wstring command;
  if (!ReadAssociationCommand(name, false, &command)) return false;
  const std::wstring starter = base::ToLowerASCII(folder_.Append(kStarterFileName).value());
  return base::ToLowerASCII(command).find(starter) != std::wstring::npos;
}

bool BrowserInstallation::IsDefaultStartMenuInternet() {
  LoadStatus();
  if (base::win::GetVersion() >= base::win::VERSION_VISTA && status_->all_users) {
    base::win::ComPtr<IApplicationAssociationRegistration> registration =
        CreateAssociationRegistration();
    BOOL is_default = FALSE;
    return registration &&
           SUCCEEDED(registration->QueryAppIsDefault(kStartMenuInternetClient, AT_STARTMENUCLIENT,
                                                     AL_EFFECTIVE, app_registration_name_.c_str(),
                                                     &is_default)) &&
           is_default;
  }
  std::wstring client;
  LONG result = ReadDefaultValue(HKEY_CURRENT_USER, kStartMenuInternetKey, &client);
  if (result == ERROR_FILE_NOT_FOUND)
    result = ReadDefaultValue(HKEY_LOCAL_MACHINE, kStartMenuInternetKey, &client);
  return result == ERROR_SUCCESS && client == GetProductName() + GetStreamName();
}

bool BrowserInstallation::IsSingleProfile() const {
  bool single_profile = false;
  return GetBoolean(kSingleProfilePref, &single_profile) && single_profile;
}

bool BrowserInstallation::GetPreviousDefaultBrowser(std::wstring* command) {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    base::win::RegKey key;
    if (key.Open(root, GetProductRegistryKey().c_str(), KEY_QUERY_VALUE) == ERROR_SUCCESS &&
        key.ReadValue(kPreviousDefaultBrowserValue, command) == ERROR_SUCCESS) {
      return true;
    }
  }
  return false;
}

bool BrowserInstallation::SetPreviousDefaultBrowser(const std::wstring& command, bool machine) {
  const std::wstring product_key = GetProductRegistryKey();
  InstallerError error;
  Transaction own;
  Transaction* transaction = changes_in_ ? changes_in_ : &own;
  if (!transaction->Run(std::make_unique<ChangeRegValueOperation>(
                            GetRoot(machine), product_key, kPreviousDefaultBrowserValue,
                            command.c_str(), REG_SZ, (command.size() + 1) * sizeof(wchar_t), 0),
                        &error)) {
    LOG(ERROR) << error.message;
    return false;
  }
  own.Commit();
  if (std::vector<RegistryKeyRecord>* records = GetRootRecords(recorded_in_, machine)) {
    AddStatusRegistryValue(records, product_key, kPreviousDefaultBrowserValue,
                           reinterpret_cast<const uint8_t*>(command.c_str()),
                           (command.size() + 1) * sizeof(wchar_t), REG_SZ,
                           kCleanValuesAtUninstallOnly);
  }
  return true;
}

bool BrowserInstallation::RememberPreviousDefaultBrowser(bool machine) {
  // Remembering ourselves would make an uninstallation hand http back to a
  // browser that is gone.
  if (IsHandlerFor(kHttp)) return false;
  std::wstring command;
  return ReadAssociationCommand(kHttp, machine, &command) &&
         SetPreviousDefaultBrowser(command, machine);
}

bool BrowserInstallation::MakeDefaultBrowser(bool machine) {
  // A single-profile copy is a portable one: it must not take over the
  // machine's browsing.
  if (IsSingleProfile()) return false;
  if (RegisterBrowser(machine)) {
    SetDefaultFor(kHttp, machine);
    const base::win::Version version = base::win::GetVersion();
    if (version <= base::win::VERSION_WIN7 ||
        (version >= base::win::VERSION_WIN10 && IsDefaultHandlerApiAvailable())) {
      for (const wchar_t* association : kDefaultBrowserAssociations)
        SetDefaultFor(association, machine);
      if (ShouldHandleProprietaryUris()) SetDefaultFor(kEdgeProtocol, machine);
      SetDefaultStartMenuInternet(machine);
    }
  }
  return IsDefaultBrowser();
}

std::vector<AssociationRow> GetAssociationRows() {
  std::vector<AssociationRow> rows;
  auto add = [&rows](std::span<const RegistryEntryTemplate> table, const std::wstring& name) {
    for (const RegistryEntryTemplate& row : table) rows.push_back({&row, name});
  };
  add(kProtocolRows, kHttp);
  add(kProtocolRows, kEdgeProtocol);
  for (const wchar_t* association : kDefaultBrowserAssociations)
    add(IsExtension(association) ? std::span<const RegistryEntryTemplate>(kFileExtensionRows)
                                 : std::span<const RegistryEntryTemplate>(kProtocolRows),
        association);
  rows.push_back({&kStartMenuInternetRow, std::wstring()});
  rows.push_back({&kPreviousDefaultBrowserRow, std::wstring(), /*any_data=*/true});
  return rows;
}

bool BrowserInstallation::RegisterBrowser(bool machine) {
  return RunRegistryRows(GetBrowserClassRows(), std::wstring(), folder_, machine, recorded_in_,
                         changes_in_);
}

bool BrowserInstallation::SetDefaultFor(const std::wstring& name, bool machine) {
  LoadStatus();
  const base::win::Version version = base::win::GetVersion();
  std::span<const RegistryEntryTemplate> rows =
      IsExtension(name) ? std::span<const RegistryEntryTemplate>(kFileExtensionRows)
                        : std::span<const RegistryEntryTemplate>(kProtocolRows);
  const auto without_user_choice = rows.first(rows.size() - 1);

  if (version >= base::win::VERSION_WIN10) {
    // Windows 10 keeps the user's choice out of reach of the registry rows.
    if (machine || IsHandlerFor(name)) return false;
    if (SetDefaultHandler(app_registration_name_, GetProgId(), name)) return true;
    return ShowDefaultAppsSettings(name);
  }
  if (version >= base::win::VERSION_WIN8) {
    if (machine) return false;
    if (!IsHandlerFor(name)) {
      OPENASINFO info = {};
      info.pcszFile = name.c_str();
      info.oaifInFlags = OAIF_URL_PROTOCOL | OAIF_FORCE_REGISTRATION | OAIF_REGISTER_EXT;
      if (FAILED(base::win::SHOpenWithDialog(nullptr, &info))) return false;
      ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    }
    return RunRegistryRows(without_user_choice, name, folder_, machine, recorded_in_, changes_in_);
  }
  bool registered_as_default = false;
  if (!machine && status_->all_users && version >= base::win::VERSION_VISTA) {
    base::win::ComPtr<IApplicationAssociationRegistration> registration =
        CreateAssociationRegistration();
    if (!registration || FAILED(registration->SetAppAsDefault(
                             app_registration_name_.c_str(), name.c_str(),
                             IsExtension(name) ? AT_FILEEXTENSION : AT_URLPROTOCOL))) {
      return false;
    }
    registered_as_default = true;
  }
  // The system's own call has set the user's choice; before Vista there is
  // none to clear.
  if (registered_as_default || version < base::win::VERSION_VISTA)
    return RunRegistryRows(without_user_choice, name, folder_, machine, recorded_in_, changes_in_);
  return RunRegistryRows(rows, name, folder_, machine, recorded_in_, changes_in_);
}

bool BrowserInstallation::SetDefaultStartMenuInternet(bool machine) {
  LoadStatus();
  const base::win::Version version = base::win::GetVersion();
  if (version >= base::win::VERSION_WIN8 && machine) return false;
  if (version >= base::win::VERSION_VISTA && version < base::win::VERSION_WIN8 && !machine &&
      status_->all_users) {
    base::win::ComPtr<IApplicationAssociationRegistration> registration =
        CreateAssociationRegistration();
    if (!registration ||
        FAILED(registration->SetAppAsDefault(app_registration_name_.c_str(),
                                             kStartMenuInternetClient, AT_STARTMENUCLIENT))) {
      return false;
    }
  }
  return RunRegistryRows({&kStartMenuInternetRow, 1}, std::wstring(), folder_, machine,
                         recorded_in_, changes_in_);
}

std::wstring BrowserInstallation::GetAppUserModelId() {
  LoadStatus();
  return kAppUserModelIdPrefix + status_->app_id;
}

std::wstring BrowserInstallation::GetAutoupdateTaskName() {
  LoadStatus();
  return MakeAutoupdateTaskName(status_->app_id);
}

bool BrowserInstallation::GetProfileFolder(base::FilePath* path) const {
  return GetProfileFolderImpl(path, false, branding::GetChannel());
}

bool BrowserInstallation::GetProfilesRootFolder(base::FilePath* path) const {
  return GetProfileFolderImpl(path, true, branding::GetChannel());
}

bool BrowserInstallation::GetProfileFolderForStream(base::FilePath* path, int stream) const {
  return GetProfileFolderImpl(path, false, stream);
}

bool BrowserInstallation::GetProfileFolderImpl(base::FilePath* path, bool root, int stream) const {
  if (folder_.empty()) return false;
  if (IsSingleProfile()) {
    *path = folder_.Append(kSingleProfileFolder).Append(kSingleProfileDataFolder);
    return true;
  }
  if (profile_path_.empty()) {
    base::FilePath app_data;
    if (!base::PathService::Get(base::DIR_APP_DATA, &app_data)) return false;
    std::wstring relative =
        base::UTF8ToWide(branding::GetBrandingConfig().GetDefaultProfilePathTemplate());
    base::ReplaceSubstrings(&relative, kInternalStreamPlaceholder,
                            base::UTF8ToWide(branding::GetStreamNameByNumber(stream)));
    *path = app_data.Append(base::FilePath(relative).NormalizePathSeparators());
    return true;
  }
  std::wstring profile = profile_path_;
  const size_t user_name = profile_path_.find(kUserNamePlaceholder);
  if (profile.size() >= kMinProfilePathWithUserName && user_name != std::wstring::npos) {
    std::wstring name;
    if (!GetCurrentUserName(&name)) return false;
    profile.replace(user_name, std::wstring_view(kUserNamePlaceholder).size(), name);
  }
  *path = base::FilePath(profile);
  if (root && user_name != std::wstring::npos) {
    // Where the user's name is the last component, its parent holds every
    // user's profile; where more follows, the path stays as it is.
    const size_t separator = profile_path_.find_first_of(L"\\/", user_name);
    if (separator == std::wstring::npos || separator == profile_path_.size() - 1)
      *path = path->DirName();
  }
  return true;
}

void BrowserInstallation::GetCacheFolder(const base::FilePath& profile_folder,
                                         base::FilePath* path) const {
  *path = profile_folder;
  base::FilePath app_data, local_app_data;
  if (!profile_path_.empty() || !base::PathService::Get(base::DIR_APP_DATA, &app_data) ||
      !app_data.IsParent(profile_folder) ||
      !base::PathService::Get(base::DIR_LOCAL_APP_DATA, &local_app_data)) {
    return;
  }
  // The cache is rebuilt at will, so it stays out of the roaming profile.
  const size_t prefix = app_data.AsEndingWithSeparator().value().size();
  *path = local_app_data.Append(std::wstring_view(profile_folder.value()).substr(prefix));
}

FolderBrowserInstallation::FolderBrowserInstallation(const base::FilePath& folder)
    : BrowserInstallation(folder) {}

FolderBrowserInstallation::FolderBrowserInstallation(const base::FilePath& folder,
                                                     std::unique_ptr<InstallationStatus> status)
    : BrowserInstallation(folder, std::move(status)) {}

FolderBrowserInstallation::~FolderBrowserInstallation() = default;

std::unique_ptr<BrowserInstallation> CreateCurrentBrowserInstallation() {
  base::FilePath folder;
  base::PathService::Get(base::DIR_EXE, &folder);
  // The installer of an installed version runs from its version sub-folder.
  if (!base::PathExists(folder.Append(kStarterFileName)) &&
      base::PathExists(folder.DirName().Append(kStarterFileName))) {
    folder = folder.DirName();
  }
  return std::make_unique<CurrentBrowserInstallation>(folder);
}

}  // namespace installer
