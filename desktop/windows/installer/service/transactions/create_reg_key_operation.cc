#include "desktop/windows/installer/service/transactions/create_reg_key_operation.h"

#include <utility>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/registry.h"
#include "desktop/windows/installer/service/registry_key_path.h"
#include "desktop/windows/installer/service/security_object_name.h"
#include "desktop/windows/installer/service/transactions/registry_object_type.h"

namespace installer {

namespace {

// What writing below the ancestor takes, as the value operations need it.
constexpr REGSAM kAncestorAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;

}  // namespace

CreateRegKeyOperation::CreateRegKeyOperation(HKEY root, std::wstring key_path, REGSAM view,
                                             Claim claim)
    : key_path_(std::move(key_path)), root_(root), view_(view), claim_(claim) {}

CreateRegKeyOperation::~CreateRegKeyOperation() {
  if (saved_security_) GetSecurityUtils()->RestoreAccess(&saved_security_);
}

bool CreateRegKeyOperation::Do(Transaction* sub_operations, InstallerError* error) {
  if (Create()) return true;
  const std::wstring object_name = GetSecurityObjectName(root_, key_path_);
  return error->Set(kResultFailed, "Cannot create the key " + base::WideToUTF8(object_name),
                    object_name);
}

bool CreateRegKeyOperation::Create() {
  VLOG(1) << "Attempting to create registry key " << key_path_ << " under " << root_;
  base::win::RegKey key;
  // Only "not found" means there is something to create; a key that cannot
  // be opened for another reason is there.
  if (key.Open(root_, key_path_.c_str(), KEY_QUERY_VALUE | view_) != ERROR_FILE_NOT_FOUND) {
    if (claim_ == Claim::kMustBeNew) {
      LOG(WARNING) << "The key " << key_path_ << " is already there";
      return false;
    }
    VLOG(1) << "The key already exists. No need to do anything.";
    return true;
  }

  VLOG(1) << "Attempting to find the nearest existing ancestor.";
  std::wstring_view current = key_path_;
  std::wstring_view parent;
  LONG result;
  do {
    if (current.empty()) {
      LOG(ERROR) << "No existing ancestor found.";
      return false;
    }
    parent = GetParentRegistryKeyPath(current);
    result = key.Open(root_, std::wstring(parent).c_str(), KEY_CREATE_SUB_KEY | view_);
    if (result == ERROR_FILE_NOT_FOUND) current = parent;
  } while (result == ERROR_FILE_NOT_FOUND);
  if (result != ERROR_SUCCESS && result != ERROR_ACCESS_DENIED) {
    LOG(ERROR) << "Existing ancestor could not be opened.";
    return false;
  }
  key.Close();

  VLOG(1) << "Ancestor found: " << parent;
  const std::wstring object_name = GetSecurityObjectName(root_, parent);
  const SE_OBJECT_TYPE object_type = GetRegistryObjectType(view_);
  if (result == ERROR_ACCESS_DENIED ||
      !GetSecurityUtils()->HasAccess(object_name, object_type, kAncestorAccess)) {
    VLOG(1) << "No access to" << object_name;
    if (!GetSecurityUtils()->GrantAccess(object_name, object_type, KEY_CREATE_SUB_KEY,
                                         /*permanent=*/false, &saved_security_)) {
      LOG(ERROR) << "Failed obtaining permissions on " << object_name;
      return false;
    }
  }

  created_key_ = current;
  DWORD disposition = 0;
  if (key.Create(root_, key_path_.c_str(), KEY_ALL_ACCESS | view_, &disposition) != ERROR_SUCCESS) {
    LOG(ERROR) << "Failed creating key.";
    return false;
  }
  if (disposition == REG_OPENED_EXISTING_KEY) {
    // Another process made it (and whatever was missing above it) since the
    // look above: nothing here is this operation's to roll back.
    created_key_.clear();
    if (claim_ == Claim::kMustBeNew) {
      LOG(WARNING) << "The key " << key_path_ << " was made by another process meanwhile";
      return false;
    }
  }
  return true;
}

void CreateRegKeyOperation::Rollback() {
  if (created_key_.empty()) return;
  const std::wstring_view parent = GetParentRegistryKeyPath(created_key_);
  base::win::RegKey key;
  if (key.Open(root_, std::wstring(parent).c_str(), KEY_ENUMERATE_SUB_KEYS | view_) !=
      ERROR_SUCCESS) {
    return;
  }
  // The name below the parent: the parent's path and its separator dropped.
  const std::wstring name = created_key_.substr(parent.empty() ? 0 : parent.size() + 1);
  key.DeleteKey(name.c_str());
  created_key_.clear();
}

}  // namespace installer
