#include "desktop/windows/installer/common/default_handler.h"

#include <objbase.h>

#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "base/win/scoped_handle.h"
#include "base/win/windows_version.h"

namespace installer {

namespace {

constexpr wchar_t kReferenceProtocol[] = L"http";
// A handler of http that every later build has, whatever the default is.
constexpr wchar_t kReferenceHandler[] = L"Internet Explorer";

int GetBuild() { return base::win::OSInfo::GetInstance().version_number().build; }

bool IsExtension(const std::wstring& association) {
  return !association.empty() && association.front() == L'.';
}

// shell32 is loaded in every process that shows a window; the function is
// looked up because systems before Windows 8 lack it.
AssocEnumHandlersForProtocolFunction GetEnumHandlersFunction() {
  HMODULE shell32 = ::GetModuleHandleW(L"shell32.dll");
  if (!shell32) shell32 = ::LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!shell32) return nullptr;
  return reinterpret_cast<AssocEnumHandlersForProtocolFunction>(
      ::GetProcAddress(shell32, "SHAssocEnumHandlersForProtocolByApplication"));
}

constexpr wchar_t kSettingsApp[] =
    L"windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows.immersivecontrolpanel";
constexpr wchar_t kDefaultAppsPage[] = L"page=SettingsPageAppsDefaults";
constexpr wchar_t kDefaultAppsEntryFormat[] = L"page=SettingsPageAppsDefaults&target=%ls";

// The Settings entry that lets the user choose the handler of |association|.
std::wstring GetDefaultAppsTarget(const std::wstring& association) {
  if (base::EqualsCaseInsensitiveASCII(association, L"http"))
    return L"SystemSettings_DefaultApps_Browser";
  if (base::EqualsCaseInsensitiveASCII(association, L"mailto"))
    return L"SystemSettings_DefaultApps_Email";
  return L"SettingsPageAppsDefaultsProtocolView";
}

}  // namespace

base::win::ComPtr<IApplicationAssociationRegistration> CreateAssociationRegistration() {
  base::win::ComPtr<IApplicationAssociationRegistration> registration;
  ::CoCreateInstance(kApplicationAssociationRegistrationClass, nullptr, CLSCTX_INPROC_SERVER,
                     kApplicationAssociationRegistrationInterface,
                     reinterpret_cast<void**>(registration.GetAddressOf()));
  return registration;
}

base::win::ComPtr<IApplicationAssociationRegistrationInternal>
CreateAssociationRegistrationInternal() {
  base::win::ComPtr<IApplicationAssociationRegistrationInternal> internal;
  base::win::ComPtr<IApplicationAssociationRegistration> registration =
      CreateAssociationRegistration();
  if (!registration) return internal;
  for (const IID& id : kApplicationAssociationRegistrationInternalInterfaces) {
    if (SUCCEEDED(
            registration->QueryInterface(id, reinterpret_cast<void**>(internal.GetAddressOf()))))
      break;
  }
  return internal;
}

base::win::ComPtr<IAssocHandlerInternal> FindProtocolHandlerByName(const std::wstring& protocol,
                                                                   const std::wstring& name) {
  base::win::ComPtr<IAssocHandlerInternal> found;
  AssocEnumHandlersForProtocolFunction enum_handlers = GetEnumHandlersFunction();
  base::win::ComPtr<IEnumAssocHandlers> handlers;
  if (!enum_handlers ||
      FAILED(enum_handlers(protocol.c_str(), kEnumAssocHandlersInterface,
                           reinterpret_cast<void**>(handlers.GetAddressOf()))) ||
      !handlers) {
    return found;
  }
  for (;;) {
    base::win::ComPtr<IAssocHandler> handler;
    ULONG fetched = 0;
    if (handlers->Next(1, handler.GetAddressOf(), &fetched) != S_OK || fetched != 1) break;
    base::win::ScopedCoTaskMemString ui_name;
    if (FAILED(handler->GetUIName(ui_name.Receive())) || !ui_name ||
        std::wstring_view(ui_name.get()).find(name) == std::wstring_view::npos) {
      continue;
    }
    if (SUCCEEDED(handler->QueryInterface(kAssocHandlerInternalInterface,
                                          reinterpret_cast<void**>(found.GetAddressOf())))) {
      break;
    }
  }
  return found;
}

base::win::ComPtr<IUserAssociationSetter> CreateUserAssociationSetter() {
  base::win::ComPtr<IUserAssociationSetter> setter;
  if (base::win::ComPtr<IApplicationAssociationRegistration> registration =
          CreateAssociationRegistration()) {
    registration->QueryInterface(kUserAssociationSetterInterface,
                                 reinterpret_cast<void**>(setter.GetAddressOf()));
  }
  return setter;
}

bool IsDefaultHandlerApiAvailable(int build) {
  if (build <= kLastBuildWithInternalRegistration)
    return CreateAssociationRegistrationInternal() != nullptr;
  return FindProtocolHandlerByName(kReferenceProtocol, kReferenceHandler) != nullptr &&
         CreateUserAssociationSetter() != nullptr;
}

bool IsDefaultHandlerApiAvailable() { return IsDefaultHandlerApiAvailable(GetBuild()); }

bool SetDefaultHandler(int build, const std::wstring& app_registration_name,
                       const std::wstring& prog_id, const std::wstring& association) {
  HRESULT result = E_NOINTERFACE;
  if (build <= kLastBuildWithInternalRegistration) {
    if (auto registration = CreateAssociationRegistrationInternal()) {
      result = registration->SetAppAsDefault(app_registration_name.c_str(), association.c_str(),
                                             IsExtension(association) ? FALSE : TRUE);
    }
  } else if (IsExtension(association)) {
    if (auto setter = CreateUserAssociationSetter())
      result = setter->SetProgIdForExtension(prog_id.c_str(), association.c_str(), 0);
  } else if (auto handler = FindProtocolHandlerByName(association, app_registration_name)) {
    result = handler->MakeDefault(0);
  }
  if (FAILED(result)) {
    VPLOG_WITH_ERROR(1, result) << "Cannot make " << app_registration_name << " the handler of "
                                << association;
  }
  return SUCCEEDED(result);
}

bool SetDefaultHandler(const std::wstring& app_registration_name, const std::wstring& prog_id,
                       const std::wstring& association) {
  return SetDefaultHandler(GetBuild(), app_registration_name, prog_id, association);
}

}  // namespace installer

namespace installer {

bool ShowDefaultAppsSettings(const std::wstring& association) {
  base::win::ComPtr<IApplicationActivationManager> activation;
  if (FAILED(::CoCreateInstance(kApplicationActivationManagerClass, nullptr, CLSCTX_ALL,
                                kApplicationActivationManagerInterface,
                                reinterpret_cast<void**>(activation.GetAddressOf())))) {
    return false;
  }
  // The Settings app is another process; without this it opens behind us.
  ::CoAllowSetForegroundWindow(activation.Get(), nullptr);
  DWORD process_id = 0;
  if (FAILED(activation->ActivateApplication(kSettingsApp, kDefaultAppsPage, kActivateOptionsNone,
                                             &process_id))) {
    return false;
  }
  const std::wstring entry =
      base::StringPrintf(kDefaultAppsEntryFormat, GetDefaultAppsTarget(association).c_str());
  return SUCCEEDED(activation->ActivateApplication(kSettingsApp, entry.c_str(),
                                                   kActivateOptionsNone, &process_id));
}

}  // namespace installer
