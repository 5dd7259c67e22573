#include "desktop/windows/installer/service/json_installation_status_writer.h"

#include "base/files/important_file_writer.h"
#include "base/json/json_writer.h"
#include "base/logging.h"
#include "desktop/windows/installer/service/json_installation_status_keys.h"

namespace installer {

namespace {

namespace keys = status_keys;

base::ListValue PathList(const std::vector<base::FilePath>& paths) {
  base::ListValue list;
  for (const base::FilePath& path : paths) list.AppendString(path.AsUTF8Unsafe());
  return list;
}

base::ListValue KeyList(const std::vector<RegistryKeyRecord>& keys) {
  base::ListValue list;
  for (const RegistryKeyRecord& key : keys) {
    base::ListValue values;
    for (const RegistryValueRecord& record : key.values) {
      base::DictionaryValue value;
      value.SetWithoutPathExpansion(keys::kValueType, base::Value(record.type));
      value.SetWithoutPathExpansion(keys::kValueData, base::Value(record.data));
      value.SetWithoutPathExpansion(keys::kValueName, base::Value(record.name));
      values.Append(base::Value(std::move(value)));
    }
    base::DictionaryValue key_value;
    key_value.SetWithoutPathExpansion(keys::kKeyClean, base::Value(key.clean));
    key_value.SetWithoutPathExpansion(keys::kKeyValues, base::Value(std::move(values)));
    key_value.SetWithoutPathExpansion(keys::kKeyPath, base::Value(key.path));
    list.Append(base::Value(std::move(key_value)));
  }
  return list;
}

base::DictionaryValue Registry(const InstallationStatus& status) {
  base::DictionaryValue registry;
  if (!status.hklm_keys.empty())
    registry.SetWithoutPathExpansion(keys::kHklm, base::Value(KeyList(status.hklm_keys)));
  if (!status.hkcu_keys.empty())
    registry.SetWithoutPathExpansion(keys::kHkcu, base::Value(KeyList(status.hkcu_keys)));
  return registry;
}

base::DictionaryValue Shortcuts(const InstallationStatus& status) {
  struct Shortcut {
    const base::FilePath& path;
    const char* key;
  };
  const Shortcut shortcuts[] = {
      {status.desktop_shortcut,
       status.all_users ? keys::kCommonDesktopShortcut : keys::kDesktopShortcut},
      {status.start_menu_shortcut,
       status.all_users ? keys::kCommonStartMenuShortcut : keys::kStartMenuShortcut},
      {status.quick_launch_shortcut, keys::kQuickLaunchShortcut},
  };
  base::DictionaryValue dictionary;
  for (const Shortcut& shortcut : shortcuts) {
    if (!shortcut.path.empty())
      dictionary.SetWithoutPathExpansion(shortcut.key, base::Value(shortcut.path.AsUTF8Unsafe()));
  }
  return dictionary;
}

// A component's name is a key as it stands: a dot in it must not open a
// nested dictionary, or the file would not read back.
base::DictionaryValue Components(const InstallationStatus& status) {
  base::DictionaryValue dictionary;
  for (const ComponentRecord& component : status.components)
    dictionary.SetWithoutPathExpansion(component.name, base::Value(component.path.AsUTF8Unsafe()));
  return dictionary;
}

}  // namespace

base::DictionaryValue JsonInstallationStatusWriter::ToValue(const InstallationStatus& status) {
  base::DictionaryValue root;
  root.SetWithoutPathExpansion(keys::kVersion, base::Value(status.version));
  root.SetWithoutPathExpansion(keys::kCopyOnly, base::Value(status.copy_only));
  root.SetWithoutPathExpansion(keys::kAllUsers, base::Value(status.all_users));
  if (!status.app_id.empty())
    root.SetWithoutPathExpansion(keys::kAppId, base::Value(status.app_id));
  root.SetWithoutPathExpansion(keys::kPath, base::Value(status.path.AsUTF8Unsafe()));
  root.SetWithoutPathExpansion(keys::kSubfolder, base::Value(status.subfolder.AsUTF8Unsafe()));
  root.SetWithoutPathExpansion(keys::kFiles, base::Value(PathList(status.files)));
  if (!status.root_files.empty())
    root.SetWithoutPathExpansion(keys::kRootFiles, base::Value(PathList(status.root_files)));
  root.SetWithoutPathExpansion(keys::kRegistry, base::Value(Registry(status)));
  base::DictionaryValue shortcuts = Shortcuts(status);
  if (!shortcuts.empty())
    root.SetWithoutPathExpansion(keys::kShortcuts, base::Value(std::move(shortcuts)));
  if (!status.components.empty())
    root.SetWithoutPathExpansion(keys::kComponents, base::Value(Components(status)));
  return root;
}

bool JsonInstallationStatusWriter::Write(const InstallationStatus& status,
                                         const base::FilePath& file) {
  std::string json;
  if (!base::JSONWriter::Write(base::Value(ToValue(status)), &json)) {
    LOG(ERROR) << "Failed to write status as JSON";
    return false;
  }
  if (!base::WriteFileAtomically(file, json)) {
    LOG(ERROR) << "Failed to store the installation status in " << file.AsUTF8Unsafe();
    return false;
  }
  return true;
}

}  // namespace installer
