// Stand-ins for the system's association objects, for tests: while one is
// registered as the class object of its CLSID, code that creates that class
// on this thread gets the stand-in, which records what it is told. Lives on
// the test's thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_COMMON_FAKE_ASSOCIATION_REGISTRATION_H_
#define DESKTOP_WINDOWS_INSTALLER_COMMON_FAKE_ASSOCIATION_REGISTRATION_H_

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "desktop/windows/installer/common/association_interfaces.h"

namespace installer {

// A stand-in that is its own class object: creating its class gives the
// object itself. Its reference count is not kept: it lives as long as the
// test that made it. The derived class answers QueryInterface.
template <typename... Interfaces>
class SelfCreatingObject : public Interfaces..., public IClassFactory {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // IClassFactory.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** object) override {
    // Through any one base: each reaches the derived class's answer.
    return static_cast<IClassFactory*>(this)->QueryInterface(id, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// One object answering the public registration interface and, as asked,
// the internal registration and the user-association interfaces.
class FakeAssociationRegistration
    : public SelfCreatingObject<IApplicationAssociationRegistration,
                                IApplicationAssociationRegistrationInternal,
                                IUserAssociationSetter> {
 public:
  bool has_internal_registration = false;
  bool has_user_association_setter = false;
  BOOL is_default = FALSE;
  HRESULT set_result = S_OK;
  std::vector<std::wstring> calls;

  // IUnknown, shared by all the interfaces.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    *object = nullptr;
    if (id == IID_IUnknown || id == kApplicationAssociationRegistrationInterface) {
      *object = static_cast<IApplicationAssociationRegistration*>(this);
    } else if (id == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
    } else if (id == kApplicationAssociationRegistrationInternalInterfaces[0] &&
               has_internal_registration) {
      *object = static_cast<IApplicationAssociationRegistrationInternal*>(this);
    } else if (id == kUserAssociationSetterInterface && has_user_association_setter) {
      *object = static_cast<IUserAssociationSetter*>(this);
    }
    return *object ? S_OK : E_NOINTERFACE;
  }
  // IApplicationAssociationRegistration.
  HRESULT STDMETHODCALLTYPE QueryCurrentDefault(LPCWSTR, ASSOCIATIONTYPE, ASSOCIATIONLEVEL,
                                                LPWSTR*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE QueryAppIsDefault(LPCWSTR query, ASSOCIATIONTYPE type,
                                              ASSOCIATIONLEVEL level, LPCWSTR app,
                                              BOOL* result) override {
    calls.push_back(L"QueryAppIsDefault " + std::wstring(query) + L" " + std::to_wstring(type) +
                    L" " + std::to_wstring(level) + L" " + app);
    *result = is_default;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryAppIsDefaultAll(ASSOCIATIONLEVEL, LPCWSTR, BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetAppAsDefault(LPCWSTR app, LPCWSTR set,
                                            ASSOCIATIONTYPE type) override {
    calls.push_back(L"SetAppAsDefault " + std::wstring(app) + L" " + set + L" " +
                    std::to_wstring(type));
    return set_result;
  }
  HRESULT STDMETHODCALLTYPE SetAppAsDefaultAll(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ClearUserAssociations() override { return E_NOTIMPL; }

  // IApplicationAssociationRegistrationInternal.
  HRESULT STDMETHODCALLTYPE Slot3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Slot4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAppAsDefault(LPCWSTR app, LPCWSTR association,
                                            BOOL is_protocol) override {
    calls.push_back(L"internal " + std::wstring(app) + L" " + association + L" " +
                    std::to_wstring(is_protocol));
    return set_result;
  }

  // IUserAssociationSetter.
  HRESULT STDMETHODCALLTYPE SetProgIdForExtension(LPCWSTR prog_id, LPCWSTR extension,
                                                  DWORD reserved) override {
    calls.push_back(L"user " + std::wstring(prog_id) + L" " + extension + L" " +
                    std::to_wstring(reserved));
    return set_result;
  }
};

// Records the activations of the Settings app.
class FakeActivationManager : public SelfCreatingObject<IApplicationActivationManager> {
 public:
  std::vector<std::wstring> activations;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    *object = nullptr;
    if (id == IID_IUnknown || id == kApplicationActivationManagerInterface)
      *object = static_cast<IApplicationActivationManager*>(this);
    else if (id == IID_IClassFactory)
      *object = static_cast<IClassFactory*>(this);
    return *object ? S_OK : E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE ActivateApplication(LPCWSTR app, LPCWSTR arguments,
                                                ActivateOptions options,
                                                DWORD* process_id) override {
    activations.push_back(std::wstring(app) + L" " + arguments);
    *process_id = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ActivateForFile(LPCWSTR, IUnknown*, LPCWSTR, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ActivateForProtocol(LPCWSTR, IUnknown*, DWORD*) override {
    return E_NOTIMPL;
  }
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_COMMON_FAKE_ASSOCIATION_REGISTRATION_H_
