#include "base/win/shortcut.h"

#include <shlobj.h>
#include <windows.h>
// The property headers need the types that shlobj.h declares.
#include <propkey.h>
#include <propvarutil.h>

#include <vector>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/win/com_ptr.h"

namespace base::win {
namespace {

// Shortcut arguments may be far longer than a path; this is what the shell
// itself accepts.
constexpr int kMaxArgumentsLength = 32 * 1024;

// Owns the string a PROPVARIANT may point to.
class ScopedPropVariant {
 public:
  ScopedPropVariant() { PropVariantInit(&value_); }
  ScopedPropVariant(const ScopedPropVariant&) = delete;
  ScopedPropVariant& operator=(const ScopedPropVariant&) = delete;
  ~ScopedPropVariant() { ::PropVariantClear(&value_); }
  PROPVARIANT* Receive() {
    ::PropVariantClear(&value_);
    return &value_;
  }
  const PROPVARIANT& get() const { return value_; }

 private:
  PROPVARIANT value_;
};

struct Shortcut {
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> file;
};

bool CreateShortcutObject(Shortcut* shortcut) {
  HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&shortcut->link));
  if (SUCCEEDED(hr)) hr = shortcut->link.As(&shortcut->file);
  if (FAILED(hr)) PLOG_WITH_ERROR(WARNING, hr) << "Cannot create a shell link object";
  return SUCCEEDED(hr);
}

bool SetAppId(IShellLinkW* link, const std::wstring& app_id) {
  ComPtr<IPropertyStore> store;
  ScopedPropVariant value;
  if (FAILED(link->QueryInterface(IID_PPV_ARGS(&store))) ||
      FAILED(::InitPropVariantFromString(app_id.c_str(), value.Receive())) ||
      FAILED(store->SetValue(PKEY_AppUserModel_ID, value.get())) || FAILED(store->Commit())) {
    LOG(WARNING) << "Cannot set the app id of a shortcut to " << app_id;
    return false;
  }
  return true;
}

bool ApplyProperties(IShellLinkW* link, const ShortcutProperties& properties) {
  if (properties.target && FAILED(link->SetPath(properties.target->value().c_str()))) return false;
  if (properties.working_dir &&
      FAILED(link->SetWorkingDirectory(properties.working_dir->value().c_str()))) {
    return false;
  }
  if (properties.arguments && FAILED(link->SetArguments(properties.arguments->c_str())))
    return false;
  if (properties.description && FAILED(link->SetDescription(properties.description->c_str())))
    return false;
  if (properties.icon &&
      FAILED(link->SetIconLocation(properties.icon->value().c_str(), properties.icon_index))) {
    return false;
  }
  return !properties.app_id || SetAppId(link, *properties.app_id);
}

}  // namespace

bool CreateOrUpdateShortcutLink(const FilePath& shortcut_path, const ShortcutProperties& properties,
                                ShortcutOperation operation) {
  bool exists = PathExists(shortcut_path);
  if (operation != ShortcutOperation::kCreateAlways && !exists) return false;
  // A new shortcut with nothing to open would be useless on a desktop.
  if (operation != ShortcutOperation::kUpdateExisting && !properties.target) return false;

  Shortcut shortcut;
  if (!CreateShortcutObject(&shortcut)) return false;
  if (operation == ShortcutOperation::kUpdateExisting &&
      FAILED(shortcut.file->Load(shortcut_path.value().c_str(), STGM_READWRITE))) {
    return false;
  }
  if (!ApplyProperties(shortcut.link.Get(), properties)) return false;
  HRESULT hr = shortcut.file->Save(shortcut_path.value().c_str(), TRUE);
  if (FAILED(hr)) {
    PLOG_WITH_ERROR(WARNING, hr) << "Cannot save shortcut " << shortcut_path;
    return false;
  }
  return true;
}

bool ResolveShortcutProperties(const FilePath& shortcut_path, ShortcutProperties* properties) {
  Shortcut shortcut;
  if (!CreateShortcutObject(&shortcut) ||
      FAILED(shortcut.file->Load(shortcut_path.value().c_str(), STGM_READ))) {
    return false;
  }
  *properties = ShortcutProperties();
  IShellLinkW* link = shortcut.link.Get();
  wchar_t path[MAX_PATH];
  if (FAILED(link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH))) return false;
  properties->target = FilePath(path);
  if (SUCCEEDED(link->GetWorkingDirectory(path, MAX_PATH)))
    properties->working_dir = FilePath(path);
  std::vector<wchar_t> text(kMaxArgumentsLength);
  if (SUCCEEDED(link->GetArguments(text.data(), kMaxArgumentsLength)))
    properties->arguments = text.data();
  if (SUCCEEDED(link->GetDescription(text.data(), INFOTIPSIZE)))
    properties->description = text.data();
  int icon_index = 0;
  if (SUCCEEDED(link->GetIconLocation(path, MAX_PATH, &icon_index)) && path[0]) {
    properties->icon = FilePath(path);
    properties->icon_index = icon_index;
  }
  // Not every system can read the id back; the rest of the shortcut still counts.
  ComPtr<IPropertyStore> store;
  ScopedPropVariant app_id;
  if (SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&store))) &&
      SUCCEEDED(store->GetValue(PKEY_AppUserModel_ID, app_id.Receive())) &&
      app_id.get().vt == VT_LPWSTR && app_id.get().pwszVal) {
    properties->app_id = app_id.get().pwszVal;
  }
  return true;
}

bool ResolveShortcut(const FilePath& shortcut_path, FilePath* target_path, std::wstring* args) {
  ShortcutProperties properties;
  if (!ResolveShortcutProperties(shortcut_path, &properties)) return false;
  *target_path = properties.target.value_or(FilePath());
  if (args) *args = properties.arguments.value_or(std::wstring());
  return true;
}

}  // namespace base::win
