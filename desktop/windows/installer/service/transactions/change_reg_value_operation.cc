#include "desktop/windows/installer/service/transactions/change_reg_value_operation.h"

#include <utility>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/service/security_object_name.h"
#include "desktop/windows/installer/service/transactions/create_reg_key_operation.h"
#include "desktop/windows/installer/service/transactions/registry_object_type.h"
#include "desktop/windows/installer/service/transactions/transaction.h"

namespace installer {

namespace {

constexpr REGSAM kValueAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;

std::vector<uint8_t> CopyData(const void* data, DWORD size) {
  if (!data || !size) return {};
  const auto* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace

ChangeRegValueOperation::ChangeRegValueOperation(HKEY root, std::wstring key_path,
                                                 std::wstring value_name, const void* data,
                                                 int type, DWORD size, REGSAM view)
    : root_(root),
      key_path_(std::move(key_path)),
      value_name_(std::move(value_name)),
      new_type_(type),
      new_data_(CopyData(data, size)),
      view_(view) {}

ChangeRegValueOperation::~ChangeRegValueOperation() {
  if (saved_security_) GetSecurityUtils()->RestoreAccess(&saved_security_);
}

LONG ChangeRegValueOperation::OpenKey() {
  return key_.Open(root_, key_path_.c_str(), kValueAccess | view_);
}

bool ChangeRegValueOperation::Do(Transaction* sub_operations, InstallerError* error) {
  VLOG(1) << "Attempting to change registry value at " << root_ << ": " << key_path_ << " - "
          << value_name_ << ". New Type:" << new_type_;
  LONG result = OpenKey();
  if (result == ERROR_FILE_NOT_FOUND) {
    VLOG(1) << "Key does not exist,";
    if (new_type_ == kDeleteValue) {
      VLOG(1) << "but we are trying to remove the value, nothing to do.";
      return true;
    }
    VLOG(1) << "try to create it.";
    if (!sub_operations->Run(std::make_unique<CreateRegKeyOperation>(root_, key_path_, view_),
                             error)) {
      return false;
    }
    result = OpenKey();
  }

  const std::wstring object_name = GetSecurityObjectName(root_, key_path_);
  if (!OpenForChange(result, object_name) || !ReadOldValue(object_name) ||
      !ChangeValue(object_name)) {
    return error->Set(kResultFailed,
                      "Cannot change the value " + base::WideToUTF8(value_name_) + " of " +
                          base::WideToUTF8(object_name),
                      object_name);
  }
  return true;
}

bool ChangeRegValueOperation::OpenForChange(LONG open_result, const std::wstring& object_name) {
  if (open_result != ERROR_SUCCESS && open_result != ERROR_ACCESS_DENIED) {
    LOG(ERROR) << "Failed to open " << object_name;
    return false;
  }
  if (open_result == ERROR_ACCESS_DENIED ||
      !GetSecurityUtils()->HasAccess(object_name, GetRegistryObjectType(view_), kValueAccess)) {
    return ObtainAccess(object_name);
  }
  return true;
}

bool ChangeRegValueOperation::ObtainAccess(const std::wstring& object_name) {
  VLOG(1) << "We don't have enough permissions on the key.";
  if (saved_security_ ||
      !GetSecurityUtils()->GrantAccess(object_name, GetRegistryObjectType(view_), kValueAccess,
                                       /*permanent=*/false, &saved_security_)) {
    LOG(ERROR) << "Failed to obtain sufficient permissions on " << object_name;
    return false;
  }
  if (OpenKey() != ERROR_SUCCESS) {
    LOG(ERROR) << "Failed to open " << object_name;
    return false;
  }
  return true;
}

bool ChangeRegValueOperation::ReadOldValue(const std::wstring& object_name) {
  // The size first: only it tells a missing value from an unreadable one.
  DWORD size = 0;
  const LONG result = key_.ReadValue(value_name_.c_str(), nullptr, &size, nullptr);
  if (result == ERROR_FILE_NOT_FOUND) {
    VLOG(1) << "The value doesn't already exist.";
    old_type_ = kNoValue;
    old_data_.clear();
    return true;
  }
  if (result != ERROR_SUCCESS) {
    LOG(ERROR) << "Failed to read " << value_name_ << " from " << object_name;
    return false;
  }
  DWORD type = REG_NONE;
  if (key_.ReadValue(value_name_.c_str(), &old_data_, &type) != ERROR_SUCCESS) {
    LOG(ERROR) << "Failed to read " << value_name_ << " from " << object_name
               << " (but we succeeded before).";
    return false;
  }
  old_type_ = static_cast<int>(type);
  VLOG(1) << "Value read successfully.";
  return true;
}

bool ChangeRegValueOperation::ChangeValue(const std::wstring& object_name) {
  if (new_type_ == kDeleteValue) {
    if (old_type_ == kNoValue) {
      VLOG(1) << "We are supposed to remove the value. Nothing to do.";
      return true;
    }
    if (key_.DeleteValue(value_name_.c_str()) != ERROR_SUCCESS) {
      LOG(ERROR) << "Failed to remove " << value_name_ << " from " << object_name;
      return false;
    }
  } else if (key_.WriteValue(value_name_.c_str(), new_data_.data(),
                             static_cast<DWORD>(new_data_.size()),
                             static_cast<DWORD>(new_type_)) != ERROR_SUCCESS) {
    LOG(ERROR) << "Failed writing " << value_name_ << " to " << object_name;
    return false;
  }
  VLOG(1) << "Value changed successfully.";
  changed_ = true;
  return true;
}

void ChangeRegValueOperation::Rollback() {
  if (!changed_) return;
  if (old_type_ == kNoValue) {
    key_.DeleteValue(value_name_.c_str());
  } else {
    key_.WriteValue(value_name_.c_str(), old_data_.data(), static_cast<DWORD>(old_data_.size()),
                    static_cast<DWORD>(old_type_));
  }
  changed_ = false;
}

}  // namespace installer
