#include "desktop/windows/installer/service/xml_installation_status_reader.h"

#include <span>
#include <utility>

#include "base/files/contained_path.h"
#include "base/logging.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/service/xml_dom_cursor.h"

namespace installer {

namespace {

constexpr wchar_t kRootElement[] = L"install_log";
constexpr wchar_t kPathElement[] = L"path";
constexpr wchar_t kFilesElement[] = L"files";
constexpr wchar_t kFileElement[] = L"file";
constexpr wchar_t kRootFilesElement[] = L"root_files";
constexpr wchar_t kRegistryElement[] = L"registry";
constexpr wchar_t kKeyElement[] = L"key";
constexpr wchar_t kValueElement[] = L"value";
constexpr wchar_t kShortcutElement[] = L"shortcut";
constexpr wchar_t kComponentsElement[] = L"components";
constexpr wchar_t kComponentElement[] = L"component";
constexpr wchar_t kNameElement[] = L"name";

constexpr wchar_t kVersionAttribute[] = L"version";
constexpr wchar_t kAppIdAttribute[] = L"app_id";
constexpr wchar_t kCopyOnlyAttribute[] = L"copy_only";
constexpr wchar_t kAllUsersAttribute[] = L"all_users";
constexpr wchar_t kSubfolderAttribute[] = L"subfolder";
constexpr wchar_t kHiveAttribute[] = L"hive";
constexpr wchar_t kKeyPathAttribute[] = L"path";
constexpr wchar_t kCleanAttribute[] = L"clean";
constexpr wchar_t kValueNameAttribute[] = L"name";
constexpr wchar_t kValueTypeAttribute[] = L"type";
constexpr wchar_t kShortcutTypeAttribute[] = L"type";

// The older installers wrote booleans with the .NET spelling; anything else
// is false.
constexpr wchar_t kTrue[] = L"True";

constexpr wchar_t kByteOrderMark = 0xFEFF;

struct ShortcutType {
  const wchar_t* name;
  base::FilePath InstallationStatus::*field;
};
constexpr ShortcutType kShortcutTypes[] = {
    {L"SC_DEST_DESKTOP", &InstallationStatus::desktop_shortcut},
    {L"SC_DEST_COMMON_DESKTOP", &InstallationStatus::desktop_shortcut},
    {L"SC_DEST_MENU", &InstallationStatus::start_menu_shortcut},
    {L"SC_DEST_COMMON_MENU", &InstallationStatus::start_menu_shortcut},
    {L"SC_DEST_QUICK_LAUNCH", &InstallationStatus::quick_launch_shortcut},
};

// Elements that may stand where the optional lists end.
constexpr const wchar_t* kRootFilesSuccessors[] = {kRegistryElement, kShortcutElement,
                                                   kComponentsElement};

bool IsOneOf(std::wstring_view name, std::span<const wchar_t* const> names) {
  for (const wchar_t* candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

base::FilePath TrimmedPath(std::wstring_view text) {
  return base::FilePath(base::TrimWhitespace(text));
}

// Entries of the file lists name files that an update or uninstallation
// deletes, so one that could reach outside its folder is not taken in.
void AppendContainedEntry(base::FilePath entry, std::vector<base::FilePath>* entries) {
  if (!base::IsContainedRelativePath(entry.value())) {
    LOG(WARNING) << "Skipping a status file entry outside its folder: " << entry;
    return;
  }
  entries->push_back(std::move(entry));
}

}  // namespace

XmlInstallationStatusReader::XmlInstallationStatusReader() = default;
XmlInstallationStatusReader::~XmlInstallationStatusReader() = default;

std::unique_ptr<InstallationStatus> XmlInstallationStatusReader::Read(
    std::string_view text, InstallationStatusSource source) {
  cursor_ = std::make_unique<XmlDomCursor>();
  std::wstring document = base::UTF8ToWide(text);
  // A string handed to the parser has no encoding left to mark.
  if (!document.empty() && document.front() == kByteOrderMark) document.erase(0, 1);
  InstallerError load_error;
  if (!cursor_->Load(document, &load_error)) {
    Fail("Cannot parse the file as XML: " + load_error.message);
    return nullptr;
  }
  if (cursor_->MoveToFirstChildElement() != XmlMove::kMoved) {
    Fail("Cannot proceed to the root element");
    return nullptr;
  }
  std::wstring name;
  if (!cursor_->GetName(&name) || name != kRootElement) {
    Fail("The root element's name is invalid");
    return nullptr;
  }
  auto status = std::make_unique<InstallationStatus>(source);
  if (!ReadHeader(status.get()) || !ReadPath(status.get()) || !ReadFiles(status.get()) ||
      !ReadRootFiles(status.get()) || !ReadRegistry(status.get()) || !ReadShortcuts(status.get()) ||
      !ReadComponents(status.get())) {
    return nullptr;
  }
  return status;
}

bool XmlInstallationStatusReader::ReadHeader(InstallationStatus* status) {
  std::wstring value;
  if (!cursor_->GetAttribute(kVersionAttribute, &value))
    return Fail("There's no version attribute on the root element");
  status->version = base::WideToUTF8(value);
  if (cursor_->GetAttribute(kAppIdAttribute, &value)) status->app_id = value;
  if (!cursor_->GetAttribute(kCopyOnlyAttribute, &value))
    return Fail("There's no copy_only attribute on the root element");
  status->copy_only = value == kTrue;
  if (!cursor_->GetAttribute(kAllUsersAttribute, &value))
    return Fail("There's no all_users attribute on the root element");
  status->all_users = value == kTrue;
  return true;
}

bool XmlInstallationStatusReader::ReadPath(InstallationStatus* status) {
  if (cursor_->MoveToFirstChildElement() != XmlMove::kMoved)
    return Fail("Cannot proceed to the path");
  if (!IsNamed(kPathElement)) return Fail("The path element is not named correctly");
  std::wstring subfolder;
  if (cursor_->GetAttribute(kSubfolderAttribute, &subfolder)) {
    // Taken as it stands, like the JSON file's: whoever acts on the version
    // folder checks that it lies inside the installation, and skips it
    // otherwise, while the rest of the status still serves.
    status->subfolder = TrimmedPath(subfolder);
  }
  if (!GetTrimmedPath(&status->path)) return Fail("Cannot get text contents of path");
  return true;
}

bool XmlInstallationStatusReader::ReadFiles(InstallationStatus* status) {
  if (cursor_->MoveToFollowingSiblingElement() != XmlMove::kMoved)
    return Fail("Cannot go to files element");
  if (!IsNamed(kFilesElement)) return Fail("Files element is incorrectly named");
  if (cursor_->MoveToFirstChildElement() != XmlMove::kMoved)
    return Fail("Cannot proceed to the first file on the list");
  for (;;) {
    if (!IsNamed(kFileElement)) return Fail("File element is incorrectly named");
    base::FilePath file;
    if (!GetTrimmedPath(&file)) return Fail("Cannot get text content of a file element");
    AppendContainedEntry(std::move(file), &status->files);
    XmlMove move = cursor_->MoveToFollowingSiblingElement();
    if (move == XmlMove::kFailed) return Fail("Failed traversing the files list");
    if (move == XmlMove::kNoSuchElement) break;
  }
  if (cursor_->MoveToParent() != XmlMove::kMoved) return Fail("Cannot get back to the files list");
  return true;
}

bool XmlInstallationStatusReader::ReadRootFiles(InstallationStatus* status) {
  XmlMove move = cursor_->MoveToFollowingSiblingElement();
  if (move != XmlMove::kMoved) {
    Fail("Cannot proceed to the expected root files list");
    // Nothing after the files: the status ends there, which is complete.
    return move == XmlMove::kNoSuchElement;
  }
  std::wstring name;
  if (!cursor_->GetName(&name)) return Fail("Cannot get the expected root files list name");
  if (name != kRootFilesElement) {
    if (!IsOneOf(name, kRootFilesSuccessors))
      return Fail("Invalid element in place of the optional root files list");
    return true;
  }
  if (cursor_->MoveToFirstChildElement() != XmlMove::kMoved)
    return Fail("Cannot proceed to the first root file");
  for (;;) {
    if (!IsNamed(kFileElement)) return Fail("A root file is incorrectly named");
    base::FilePath file;
    if (!GetTrimmedPath(&file)) return Fail("Cannot get text of a root file");
    AppendContainedEntry(std::move(file), &status->root_files);
    move = cursor_->MoveToFollowingSiblingElement();
    if (move == XmlMove::kFailed) return Fail("Failed traversing the root files list");
    if (move == XmlMove::kNoSuchElement) break;
  }
  if (cursor_->MoveToParent() != XmlMove::kMoved)
    return Fail("Cannot get back to the root files list");
  move = cursor_->MoveToFollowingSiblingElement();
  if (move == XmlMove::kFailed) return Fail("Cannot proceed from the root files list");
  if (!cursor_->GetName(&name)) return Fail("Cannot get root files list successor name");
  if (move == XmlMove::kMoved && !IsOneOf(name, kRootFilesSuccessors))
    return Fail("Invalid successor of root files list");
  return true;
}

bool XmlInstallationStatusReader::ReadRegistry(InstallationStatus* status) {
  std::wstring name;
  while (cursor_->GetName(&name) && name == kRegistryElement) {
    std::wstring hive;
    if (!cursor_->GetAttribute(kHiveAttribute, &hive))
      return Fail("Cannot get the hive attibute of a registry element");
    std::vector<RegistryKeyRecord>* keys = nullptr;
    if (hive == L"HKLM") {
      keys = &status->hklm_keys;
    } else if (hive == L"HKCU") {
      keys = &status->hkcu_keys;
    } else {
      return Fail("The hive attribute is not HKLM nor HKCU");
    }
    if (!ReadKeys(keys)) return false;
    XmlMove move = cursor_->MoveToFollowingSiblingElement();
    if (move == XmlMove::kFailed) return Fail("Failure while traversing registry keys");
    if (move == XmlMove::kNoSuchElement) return true;
    if (!cursor_->GetName(&name) ||
        (name != kRegistryElement && name != kShortcutElement && name != kComponentsElement)) {
      return Fail("Invalid successor of the registry element");
    }
  }
  return true;
}

bool XmlInstallationStatusReader::ReadKeys(std::vector<RegistryKeyRecord>* keys) {
  if (cursor_->MoveToFirstChildElement() != XmlMove::kMoved) return false;
  for (;;) {
    RegistryKeyRecord key;
    std::wstring path, clean;
    if (!IsNamed(kKeyElement) || !cursor_->GetAttribute(kKeyPathAttribute, &path) ||
        !cursor_->GetAttribute(kCleanAttribute, &clean) ||
        !base::StringToInt(base::WideToUTF8(clean), &key.clean)) {
      return false;
    }
    key.path = base::WideToUTF8(path);
    if (!ReadValues(&key)) return false;
    keys->push_back(std::move(key));
    XmlMove move = cursor_->MoveToFollowingSiblingElement();
    if (move == XmlMove::kFailed) return false;
    if (move == XmlMove::kNoSuchElement) break;
  }
  return cursor_->MoveToParent() == XmlMove::kMoved;
}

bool XmlInstallationStatusReader::ReadValues(RegistryKeyRecord* key) {
  XmlMove move = cursor_->MoveToFirstChildElement();
  if (move == XmlMove::kFailed) return false;
  if (move == XmlMove::kNoSuchElement) return true;
  for (;;) {
    std::wstring name, type, data;
    if (!IsNamed(kValueElement) || !cursor_->GetAttribute(kValueNameAttribute, &name) ||
        !cursor_->GetAttribute(kValueTypeAttribute, &type) || !cursor_->GetText(&data)) {
      return false;
    }
    key->values.push_back(
        RegistryValueRecord{base::WideToUTF8(type), base::WideToUTF8(name),
                            std::string(base::TrimWhitespaceASCII(base::WideToUTF8(data)))});
    move = cursor_->MoveToFollowingSiblingElement();
    if (move == XmlMove::kFailed) return false;
    if (move == XmlMove::kNoSuchElement) break;
  }
  return cursor_->MoveToParent() == XmlMove::kMoved;
}

bool XmlInstallationStatusReader::ReadShortcuts(InstallationStatus* status) {
  bool read_any = false;
  // Whether the cursor stands on an element after the shortcuts, rather than
  // on the last element of the document.
  bool at_successor = false;
  std::wstring name;
  while (cursor_->GetName(&name) && name == kShortcutElement) {
    std::wstring type;
    if (!cursor_->GetAttribute(kShortcutTypeAttribute, &type))
      return Fail("A shortcut element doesn't feature a type attribute");
    base::FilePath path;
    if (!GetTrimmedPath(&path)) return false;
    const ShortcutType* known = nullptr;
    for (const ShortcutType& candidate : kShortcutTypes) {
      if (type == candidate.name) known = &candidate;
    }
    if (!known) return Fail("Invalid shortcut type " + base::WideToUTF8(type));
    status->*known->field = std::move(path);
    read_any = true;
    XmlMove move = cursor_->MoveToFollowingSiblingElement();
    if (move == XmlMove::kFailed) return Fail("Failure while traversing shortcuts");
    at_successor = move == XmlMove::kMoved;
    if (!at_successor) break;
  }
  if (!read_any) {
    XmlMove move = cursor_->MoveToFollowingSiblingElement();
    if (move == XmlMove::kFailed)
      return Fail("Failure trying to proceed to the shortcut successor");
    at_successor = move == XmlMove::kMoved;
  }
  if (!cursor_->GetName(&name)) return Fail("Failed getting the shortcut successor element name");
  return !at_successor || name == kComponentsElement;
}

bool XmlInstallationStatusReader::ReadComponents(InstallationStatus* status) {
  std::wstring name;
  if (!cursor_->GetName(&name) || name != kComponentsElement) return true;
  if (cursor_->MoveToFirstChildElement() != XmlMove::kMoved)
    return Fail("Failed going to the first component");
  for (;;) {
    ComponentRecord component;
    if (!ReadComponent(&component)) return false;
    status->components.push_back(std::move(component));
    XmlMove move = cursor_->MoveToFollowingSiblingElement();
    if (move == XmlMove::kFailed) return Fail("Failure while traversing components");
    if (move == XmlMove::kNoSuchElement) break;
  }
  if (cursor_->MoveToParent() != XmlMove::kMoved)
    return Fail("Cannot get back to the root of component list");
  if (cursor_->MoveToFollowingSiblingElement() != XmlMove::kNoSuchElement)
    return Fail("Components are not the last element in status");
  return true;
}

bool XmlInstallationStatusReader::ReadComponent(ComponentRecord* component) {
  if (!IsNamed(kComponentElement)) return Fail("A component element is not called component");
  if (cursor_->MoveToFirstChildElement() != XmlMove::kMoved)
    return Fail("Cannot go to first child of a component");
  if (!IsNamed(kNameElement)) return Fail("Component's first child is not called name");
  std::wstring name;
  if (!cursor_->GetText(&name)) return Fail("Cannot get component's name as text");
  component->name = base::WideToUTF8(name);
  if (cursor_->MoveToFollowingSiblingElement() != XmlMove::kMoved)
    return Fail("Cannot go to component.name sibling");
  if (!IsNamed(kPathElement)) return Fail("component.path is not called path");
  if (!GetTrimmedPath(&component->path)) return Fail("Cannot get the path of a component as text");
  if (cursor_->MoveToParent() != XmlMove::kMoved)
    return Fail("Cannot get back to the component's parent element");
  return true;
}

bool XmlInstallationStatusReader::IsNamed(const wchar_t* name) {
  std::wstring current;
  return cursor_->GetName(&current) && current == name;
}

bool XmlInstallationStatusReader::GetTrimmedPath(base::FilePath* path) {
  std::wstring text;
  if (!cursor_->GetText(&text)) return false;
  *path = TrimmedPath(text);
  return true;
}

bool XmlInstallationStatusReader::Fail(std::string error) {
  last_error_ = std::move(error);
  return false;
}

}  // namespace installer
