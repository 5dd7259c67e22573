#include "desktop/windows/installer/service/json_installation_status_reader.h"

#include <utility>

#include "base/json/json_reader.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/service/json_installation_status_keys.h"

namespace installer {

namespace {

namespace keys = status_keys;

base::FilePath TrimmedPath(std::wstring_view text) {
  return base::FilePath(base::TrimWhitespace(text));
}

base::FilePath TrimmedPath(std::string_view utf8) {
  return TrimmedPath(std::wstring_view(base::UTF8ToWide(utf8)));
}

}  // namespace

JsonInstallationStatusReader::JsonInstallationStatusReader() = default;
JsonInstallationStatusReader::~JsonInstallationStatusReader() = default;

std::unique_ptr<InstallationStatus> JsonInstallationStatusReader::Read(
    std::string_view text, InstallationStatusSource source) {
  std::string parse_error;
  std::optional<base::Value> root =
      base::JSONReader::ReadAndReturnError(text, nullptr, &parse_error);
  if (!root) {
    Fail("Cannot parse the file as JSON: " + parse_error);
    return nullptr;
  }
  const base::DictionaryValue* dictionary = root->GetIfDict();
  if (!dictionary) {
    Fail("The root is not a dictionary");
    return nullptr;
  }
  auto status = std::make_unique<InstallationStatus>(source);
  if (!ReadHeader(*dictionary, status.get()) || !ReadFileLists(*dictionary, status.get()) ||
      !ReadRegistry(*dictionary, status.get()) || !ReadShortcuts(*dictionary, status.get()) ||
      !ReadComponents(*dictionary, status.get())) {
    return nullptr;
  }
  return status;
}

bool JsonInstallationStatusReader::ReadHeader(const base::DictionaryValue& root,
                                              InstallationStatus* status) {
  if (!root.GetStringWithoutPathExpansion(keys::kVersion, &status->version))
    return Fail("No version information");
  if (const base::Value* app_id = root.Find(keys::kAppId);
      app_id && !app_id->GetAsString(&status->app_id)) {
    return Fail("Invalid app id type");
  }
  if (!root.GetBooleanWithoutPathExpansion(keys::kCopyOnly, &status->copy_only))
    return Fail("No copy only information");
  if (!root.GetBooleanWithoutPathExpansion(keys::kAllUsers, &status->all_users))
    return Fail("No all users information");
  std::wstring path;
  if (!root.GetStringWithoutPathExpansion(keys::kPath, &path))
    return Fail("No install path information");
  status->path = TrimmedPath(std::wstring_view(path));
  if (const base::Value* subfolder = root.Find(keys::kSubfolder)) {
    if (!subfolder->is_string()) return Fail("Subfolder not a string");
    status->subfolder = TrimmedPath(std::string_view(subfolder->GetString()));
  }
  return true;
}

bool JsonInstallationStatusReader::ReadFileLists(const base::DictionaryValue& root,
                                                 InstallationStatus* status) {
  const base::ListValue* files = nullptr;
  if (!root.GetListWithoutPathExpansion(keys::kFiles, &files))
    return Fail(std::string("No ") + keys::kFiles + " list");
  if (!ReadPathList(*files, &status->files)) return false;
  if (const base::Value* root_files = root.Find(keys::kRootFiles)) {
    if (!root_files->is_list()) return Fail(std::string(keys::kRootFiles) + " is not a list");
    if (!ReadPathList(root_files->GetList(), &status->root_files)) return false;
  }
  return true;
}

bool JsonInstallationStatusReader::ReadPathList(const base::ListValue& list,
                                                std::vector<base::FilePath>* paths) {
  for (const base::Value& element : list) {
    if (!element.is_string()) return Fail("Element on files list is not a string");
    paths->push_back(TrimmedPath(std::string_view(element.GetString())));
  }
  return true;
}

bool JsonInstallationStatusReader::ReadRegistry(const base::DictionaryValue& root,
                                                InstallationStatus* status) {
  const base::DictionaryValue* registry = nullptr;
  if (!root.GetDictionaryWithoutPathExpansion(keys::kRegistry, &registry))
    return Fail("No registry dictionary");
  return ReadKeyList(*registry, keys::kHklm, &status->hklm_keys) &&
         ReadKeyList(*registry, keys::kHkcu, &status->hkcu_keys);
}

bool JsonInstallationStatusReader::ReadKeyList(const base::DictionaryValue& registry,
                                               std::string_view root_name,
                                               std::vector<RegistryKeyRecord>* keys) {
  const base::Value* list = registry.Find(root_name);
  if (!list) return true;
  // A root that is not a list has never been written by any version; the
  // text of the previous failure is kept as it was.
  if (!list->is_list()) return false;
  for (const base::Value& element : list->GetList()) {
    RegistryKeyRecord key;
    if (!ReadKey(element, &key)) return false;
    keys->push_back(std::move(key));
  }
  return true;
}

bool JsonInstallationStatusReader::ReadKey(const base::Value& value, RegistryKeyRecord* key) {
  const base::DictionaryValue* dictionary = value.GetIfDict();
  if (!dictionary) return Fail("Registry key not a dictionary");
  if (!dictionary->GetStringWithoutPathExpansion(keys::kKeyPath, &key->path))
    return Fail("Registry key dictionary doesn't specify a path");
  const base::Value* clean = dictionary->Find(keys::kKeyClean);
  if (!clean || !clean->is_int()) return Fail("No cleanup information on a registry key");
  key->clean = clean->GetInt();
  const base::ListValue* values = nullptr;
  if (!dictionary->GetListWithoutPathExpansion(keys::kKeyValues, &values))
    return Fail("No values list in a registry key");
  for (const base::Value& element : *values) {
    const base::DictionaryValue* value_dictionary = element.GetIfDict();
    if (!value_dictionary) return Fail("Registry value is not a dictionary");
    RegistryValueRecord record;
    if (!value_dictionary->GetStringWithoutPathExpansion(keys::kValueName, &record.name))
      return Fail("No name in a registry key value");
    if (!value_dictionary->GetStringWithoutPathExpansion(keys::kValueType, &record.type))
      return Fail("No type information on a registry key value");
    value_dictionary->GetStringWithoutPathExpansion(keys::kValueData, &record.data);
    key->values.push_back(std::move(record));
  }
  return true;
}

bool JsonInstallationStatusReader::ReadShortcuts(const base::DictionaryValue& root,
                                                 InstallationStatus* status) {
  const base::Value* shortcuts = root.Find(keys::kShortcuts);
  if (!shortcuts) return true;
  if (!shortcuts->is_dict()) return Fail("Shortcuts not a dictionary");
  const std::pair<const char*, base::FilePath InstallationStatus::*> kFields[] = {
      {keys::kDesktopShortcut, &InstallationStatus::desktop_shortcut},
      {keys::kCommonDesktopShortcut, &InstallationStatus::desktop_shortcut},
      {keys::kStartMenuShortcut, &InstallationStatus::start_menu_shortcut},
      {keys::kCommonStartMenuShortcut, &InstallationStatus::start_menu_shortcut},
      {keys::kQuickLaunchShortcut, &InstallationStatus::quick_launch_shortcut},
  };
  for (const auto& [key, value] : shortcuts->GetDict()) {
    std::wstring path;
    if (!value.GetAsString(&path)) return Fail("Shorcut path is not a string");
    bool known = false;
    for (const auto& [name, field] : kFields) {
      if (key == name) {
        status->*field = base::FilePath(path);
        known = true;
        break;
      }
    }
    if (!known) return Fail("Invalid shortcut type " + key);
  }
  return true;
}

bool JsonInstallationStatusReader::ReadComponents(const base::DictionaryValue& root,
                                                  InstallationStatus* status) {
  const base::Value* components = root.Find(keys::kComponents);
  if (!components || !components->is_dict()) return true;
  for (const auto& [name, value] : components->GetDict()) {
    if (!value.is_string()) return Fail("Component path is not a string: " + name);
    status->components.push_back(
        ComponentRecord{name, TrimmedPath(std::string_view(value.GetString()))});
  }
  return true;
}

bool JsonInstallationStatusReader::Fail(std::string error) {
  last_error_ = std::move(error);
  return false;
}

}  // namespace installer
