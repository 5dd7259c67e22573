#include "base/win/wmi.h"

#include <wbemidl.h>

#include "base/win/com_ptr.h"
#include "base/win/scoped_variant.h"

namespace base::win {
namespace {

// CLSID_WbemLocator, kept here so that no import library is needed for it.
constexpr CLSID kWbemLocatorClass = {
    0x4590f811, 0x1d3a, 0x11d0, {0x89, 0x1f, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};

ComPtr<IWbemServices> ConnectToCimv2() {
  ComPtr<IWbemLocator> locator;
  if (FAILED(::CoCreateInstance(kWbemLocatorClass, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&locator)))) {
    return nullptr;
  }
  ComPtr<IWbemServices> services;
  const ScopedBstr name = MakeBstr(L"ROOT\\CIMV2");
  if (FAILED(locator->ConnectServer(name.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                    &services))) {
    return nullptr;
  }
  if (FAILED(::CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                 RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                 EOAC_NONE))) {
    return nullptr;
  }
  return services;
}

}  // namespace

bool WmiLaunchProcess(const std::wstring& command_line, DWORD* process_id) {
  const ComPtr<IWbemServices> services = ConnectToCimv2();
  if (!services) return false;
  const ScopedBstr class_name = MakeBstr(L"Win32_Process");
  ComPtr<IWbemClassObject> process_class;
  if (FAILED(services->GetObject(class_name.get(), 0, nullptr, &process_class, nullptr)))
    return false;
  ComPtr<IWbemClassObject> in_parameters_class;
  if (FAILED(process_class->GetMethod(L"Create", 0, &in_parameters_class, nullptr))) return false;
  ComPtr<IWbemClassObject> in_parameters;
  if (FAILED(in_parameters_class->SpawnInstance(0, &in_parameters))) return false;
  ScopedVariant command(command_line);
  if (FAILED(in_parameters->Put(L"CommandLine", 0, const_cast<VARIANT*>(&command.get()), 0)))
    return false;

  const ScopedBstr method_name = MakeBstr(L"Create");
  ComPtr<IWbemClassObject> out_parameters;
  if (FAILED(services->ExecMethod(class_name.get(), method_name.get(), 0, nullptr,
                                  in_parameters.Get(), &out_parameters, nullptr)) ||
      !out_parameters) {
    return false;
  }
  ScopedVariant return_value;
  if (FAILED(out_parameters->Get(L"ReturnValue", 0, return_value.Receive(), nullptr, nullptr)) ||
      return_value.type() != VT_I4 || return_value.get().lVal != 0) {
    return false;
  }
  if (process_id) {
    ScopedVariant id;
    if (SUCCEEDED(out_parameters->Get(L"ProcessId", 0, id.Receive(), nullptr, nullptr)) &&
        id.type() == VT_I4) {
      *process_id = static_cast<DWORD>(id.get().lVal);
    }
  }
  return true;
}

}  // namespace base::win
