#include "desktop/windows/installer/service/transactions/delete_reg_key_operation.h"

#include <utility>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/newer_windows_functions.h"
#include "base/win/registry.h"
#include "desktop/windows/installer/service/security_object_name.h"
#include "desktop/windows/installer/service/security_utils.h"
#include "desktop/windows/installer/service/transactions/registry_object_type.h"

namespace installer {

namespace {

constexpr REGSAM kDeleteAccess = KEY_READ | KEY_WRITE | DELETE;
// What reading the key and deleting it take; write access is only asked
// for so that the grant covers what a later rollback writes.
constexpr REGSAM kRequiredAccess = KEY_READ | DELETE;
// Rebuilding a key also sets its descriptor.
constexpr REGSAM kRestoreAccess = kDeleteAccess | WRITE_DAC | WRITE_OWNER;
constexpr SECURITY_INFORMATION kSavedSecurity =
    GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION;

// Read before any grant, so that a rollback rebuilds the key with the access
// list it had rather than with the one the deletion needed. The owner may
// always read it.
bool ReadSecurityDescriptorOf(HKEY root, const std::wstring& key_path, REGSAM view,
                              std::vector<uint8_t>* descriptor, const std::wstring& object_name) {
  base::win::RegKey key;
  DWORD size = 0;
  if (key.Open(root, key_path.c_str(), READ_CONTROL | view) != ERROR_SUCCESS ||
      ::RegGetKeySecurity(key.Handle(), kSavedSecurity, nullptr, &size) !=
          ERROR_INSUFFICIENT_BUFFER) {
    LOG(ERROR) << "Failed to obtain security descriptor for " << object_name;
    return false;
  }
  descriptor->resize(size);
  if (::RegGetKeySecurity(key.Handle(), kSavedSecurity, descriptor->data(), &size) !=
      ERROR_SUCCESS) {
    LOG(ERROR) << "Failed to obtain security descriptor for " << object_name
               << "(but we succeeded earlier)";
    return false;
  }
  descriptor->resize(size);
  return true;
}

bool ReadValues(HKEY key, std::vector<SavedRegistryValue>* values, DWORD* longest_subkey_name,
                const std::wstring& object_name) {
  DWORD count = 0;
  DWORD longest_name = 0;
  DWORD largest_data = 0;
  if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, longest_subkey_name, nullptr,
                         &count, &longest_name, &largest_data, nullptr, nullptr) != ERROR_SUCCESS) {
    LOG(ERROR) << "Failed to obtain key info for " << object_name;
    return false;
  }
  VLOG(1) << count << " values";
  for (DWORD index = 0; index < count; ++index) {
    std::wstring name(longest_name + 1, L'\0');
    DWORD name_length = static_cast<DWORD>(name.size());
    SavedRegistryValue& value = values->emplace_back();
    value.data.resize(largest_data);
    DWORD size = largest_data;
    if (::RegEnumValueW(key, index, name.data(), &name_length, nullptr, &value.type,
                        value.data.data(), &size) != ERROR_SUCCESS) {
      LOG(ERROR) << "Failed to obtain value nr " << index;
      return false;
    }
    name.resize(name_length);
    value.name = std::move(name);
    value.data.resize(size);
  }
  return true;
}

}  // namespace

DeleteRegKeyOperation::DeleteRegKeyOperation(HKEY root, std::wstring key_path, REGSAM view)
    : key_path_(std::move(key_path)), root_(root), view_(view) {}

DeleteRegKeyOperation::~DeleteRegKeyOperation() = default;

bool DeleteRegKeyOperation::Do(Transaction* sub_operations, InstallerError* error) {
  VLOG(1) << "Attempting to delete registry key " << key_path_ << " under " << root_;
  const std::wstring object_name = GetSecurityObjectName(root_, key_path_);
  if (key_path_.empty()) {
    LOG(ERROR) << "Refusing to delete the root " << object_name;
    return error->Set(kResultFailed, "Refusing to delete the root " + base::WideToUTF8(object_name),
                      object_name);
  }
  base::win::RegKey key;
  const LONG result = key.Open(root_, key_path_.c_str(), KEY_QUERY_VALUE | view_);
  if (result == ERROR_FILE_NOT_FOUND) {
    VLOG(1) << "Key does not exist. Nothing to do.";
    return true;
  }
  if (result != ERROR_SUCCESS && result != ERROR_ACCESS_DENIED) {
    LOG(ERROR) << "Failed to open key " << object_name;
    return error->Set(kResultFailed, "Cannot open the key " + base::WideToUTF8(object_name),
                      object_name);
  }
  key.Close();
  if (DeleteAndSaveRecursive(key_path_, object_name)) return true;
  return error->Set(kResultFailed, "Cannot delete the key " + base::WideToUTF8(object_name),
                    object_name);
}

bool DeleteRegKeyOperation::DeleteAndSaveRecursive(const std::wstring& key_path,
                                                   const std::wstring& object_name) {
  VLOG(1) << "DeleteAndSaveRecursive : " << key_path;
  SavedRegistryKey saved;
  saved.path = key_path;

  base::win::RegKey key;
  LONG result = key.Open(root_, key_path.c_str(), kDeleteAccess | view_);
  const SE_OBJECT_TYPE object_type = GetRegistryObjectType(view_);
  if (result == ERROR_ACCESS_DENIED ||
      (result == ERROR_SUCCESS &&
       !GetSecurityUtils()->HasAccess(object_name, object_type, kRequiredAccess))) {
    VLOG(1) << "Insufficient permissions on the key";
    std::unique_ptr<SavedSecurity> unused;
    if (!GetSecurityUtils()->GrantAccess(object_name, object_type, kDeleteAccess,
                                         /*permanent=*/true, &unused)) {
      LOG(ERROR) << "Unable to obtain sufficient permissions on key" << object_name;
      return false;
    }
    result = key.Open(root_, key_path.c_str(), kDeleteAccess | view_);
  }
  if (result != ERROR_SUCCESS) {
    LOG(ERROR) << "Failed to open key " << object_name;
    return false;
  }
  // Read once the grant is in place: a key whose access list kept the user
  // from deleting it may also keep them from reading that list. The grant is
  // for good, so a rolled-back deletion brings the key back with it.
  if (!ReadSecurityDescriptorOf(root_, key_path, view_, &saved.security_descriptor, object_name))
    return false;

  DWORD longest_subkey_name = 0;
  if (!ReadValues(key.Handle(), &saved.values, &longest_subkey_name, object_name)) return false;
  saved_keys_.push_back(std::move(saved));

  while (true) {
    // Every sub-key handled so far has been deleted, so index 0 is always
    // the next one.
    std::wstring name(longest_subkey_name + 1, L'\0');
    DWORD length = static_cast<DWORD>(name.size());
    result =
        ::RegEnumKeyExW(key.Handle(), 0, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) {
      LOG(ERROR) << "Failed to read a subkey";
      return false;
    }
    name.resize(length);
    if (!DeleteAndSaveRecursive(key_path + L"\\" + name, object_name + L"\\" + name)) return false;
  }
  key.Close();
  return base::win::RegDeleteKeyExW(root_, key_path.c_str(), view_, 0) == ERROR_SUCCESS;
}

void DeleteRegKeyOperation::Rollback() {
  for (const SavedRegistryKey& saved : saved_keys_) RestoreKey(saved);
  saved_keys_.clear();
}

void DeleteRegKeyOperation::RestoreKey(const SavedRegistryKey& saved) {
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes)};
  auto* descriptor = const_cast<uint8_t*>(saved.security_descriptor.data());
  attributes.lpSecurityDescriptor = descriptor;
  attributes.bInheritHandle = FALSE;
  base::win::ScopedRegKey key;
  DWORD disposition = 0;
  if (::RegCreateKeyExW(root_, saved.path.c_str(), 0, nullptr, 0, kRestoreAccess | view_,
                        &attributes, key.Receive(), &disposition) != ERROR_SUCCESS) {
    return;
  }
  // A key that came back meanwhile is someone else's now.
  if (disposition != REG_CREATED_NEW_KEY) return;
  for (const SavedRegistryValue& value : saved.values) {
    base::win::WriteExactValue(key.get(), value.name.c_str(), value.type, value.data.data(),
                               static_cast<DWORD>(value.data.size()));
  }
  // A new key's descriptor is merged with what its parent passes on, which
  // loses a protected access list and the group; set them as they were.
  ::RegSetKeySecurity(key.get(), GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      descriptor);
}

}  // namespace installer
