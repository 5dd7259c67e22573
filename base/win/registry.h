// A registry key and iterators over its values and sub-keys, thin over the
// Win32 registry calls. Results are the LONG codes those calls give
// (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ...). The WOW64 view a key was opened
// in (KEY_WOW64_32KEY or KEY_WOW64_64KEY) is kept for the sub-keys it opens,
// creates and deletes. One thread at a time per object.
#ifndef BASE_WIN_REGISTRY_H_
#define BASE_WIN_REGISTRY_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/win/scoped_handle.h"

namespace base::win {

class RegKey {
 public:
  RegKey() = default;
  // Opens |subkey| of |rootkey| (creating it when |access| has KEY_CREATE_SUB_KEY
  // or KEY_SET_VALUE, as Create does); check Valid().
  RegKey(HKEY rootkey, const wchar_t* subkey, REGSAM access);
  RegKey(RegKey&&) = default;
  RegKey& operator=(RegKey&&) = default;

  LONG Create(HKEY rootkey, const wchar_t* subkey, REGSAM access);
  // The same, saying in |disposition| whether this call made the key
  // (REG_CREATED_NEW_KEY) or found it (REG_OPENED_EXISTING_KEY): the one
  // answer that cannot race with another process making it.
  LONG Create(HKEY rootkey, const wchar_t* subkey, REGSAM access, DWORD* disposition);
  LONG Open(HKEY rootkey, const wchar_t* subkey, REGSAM access);
  void Close() { key_.reset(); }

  bool Valid() const { return key_.is_valid(); }
  HKEY Handle() const { return key_.get(); }
  // Hands the key to the caller, who then closes it.
  [[nodiscard]] HKEY Take() { return key_.release(); }

  bool HasValue(const wchar_t* name) const;
  DWORD GetValueCount() const;

  // Text of a REG_SZ or REG_EXPAND_SZ value; the latter with its %variables%
  // expanded. Any other type is ERROR_UNSUPPORTED_TYPE.
  LONG ReadValue(const wchar_t* name, std::wstring* out_value) const;
  // A REG_DWORD value.
  LONG ReadValueDW(const wchar_t* name, DWORD* out_value) const;
  // Raw bytes of any type, as RegQueryValueExW: |size| in and out.
  LONG ReadValue(const wchar_t* name, void* data, DWORD* size, DWORD* type) const;
  // Raw bytes of any type, however long.
  LONG ReadValue(const wchar_t* name, std::vector<uint8_t>* data, DWORD* type) const;

  LONG WriteValue(const wchar_t* name, DWORD value);
  // REG_SZ text.
  LONG WriteValue(const wchar_t* name, const wchar_t* value);
  LONG WriteValue(const wchar_t* name, const void* data, DWORD size, DWORD type);

  LONG DeleteValue(const wchar_t* name);
  // Deletes the sub-key |name| with all it holds. An empty name is refused
  // (ERROR_INVALID_PARAMETER): it would mean this key itself, and a name
  // that came out empty by mistake must not take a whole tree with it.
  LONG DeleteKey(const wchar_t* name);

 private:
  LONG ReadFixed(const wchar_t* name, DWORD expected_type, void* out, size_t size) const;
  LONG DeleteTree(HKEY parent, const wchar_t* name);

  ScopedRegKey key_;
  REGSAM wow64access_ = 0;
};

// The values of a key, from the last to the first, so that the value at
// hand may be deleted without upsetting the walk.
// Stores exactly |size| bytes of |data|, text included: the system would
// otherwise add a terminator to text whose size leaves one out.
LONG WriteExactValue(HKEY key, const wchar_t* name, DWORD type, const void* data, DWORD size);

class RegistryValueIterator {
 public:
  RegistryValueIterator(HKEY root_key, const wchar_t* folder_key, REGSAM wow64access = 0);
  RegistryValueIterator(const RegistryValueIterator&) = delete;
  RegistryValueIterator& operator=(const RegistryValueIterator&) = delete;

  DWORD ValueCount() const;
  bool Valid() const;
  void operator++();

  const wchar_t* Name() const { return name_.c_str(); }
  // The value as text for string types; the raw bytes in any case.
  const wchar_t* Value() const { return text_.c_str(); }
  const std::vector<uint8_t>& Data() const { return data_; }
  DWORD ValueSize() const { return static_cast<DWORD>(data_.size()); }
  DWORD Type() const { return type_; }

 private:
  bool Read();

  ScopedRegKey key_;
  int index_ = -1;
  std::wstring name_;
  std::vector<uint8_t> data_;
  std::wstring text_;
  DWORD type_ = REG_NONE;
};

// The sub-keys of a key, from the last to the first, for the same reason.
class RegistryKeyIterator {
 public:
  RegistryKeyIterator(HKEY root_key, const wchar_t* folder_key, REGSAM wow64access = 0);
  RegistryKeyIterator(const RegistryKeyIterator&) = delete;
  RegistryKeyIterator& operator=(const RegistryKeyIterator&) = delete;

  DWORD SubkeyCount() const;
  bool Valid() const;
  void operator++();

  const wchar_t* Name() const { return name_.c_str(); }

 private:
  bool Read();

  ScopedRegKey key_;
  int index_ = -1;
  std::wstring name_;
};

}  // namespace base::win

#endif  // BASE_WIN_REGISTRY_H_
