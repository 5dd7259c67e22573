// Windows' own COM interfaces for default-handler associations that the
// platform headers of this build lack: the internal variants behind the
// application-association registration object, and the application
// activation manager, which the headers only offer to builds targeting
// Windows 8. Only the methods called are named; the others hold their slots,
// since the order of a vtable is all that makes the calls land. Constants;
// any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_COMMON_ASSOCIATION_INTERFACES_H_
#define DESKTOP_WINDOWS_INSTALLER_COMMON_ASSOCIATION_INTERFACES_H_

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

namespace installer {

// ApplicationAssociationRegistration, and its IApplicationAssociationRegistration.
inline constexpr CLSID kApplicationAssociationRegistrationClass = {
    0x591209C7, 0x767B, 0x42B2, {0x9F, 0xBA, 0x44, 0xEE, 0x46, 0x15, 0xF2, 0xC7}};
inline constexpr IID kApplicationAssociationRegistrationInterface = {
    0x4E530B0A, 0xE611, 0x4C77, {0xA3, 0xAC, 0x90, 0x31, 0xD0, 0x22, 0x28, 0x1B}};

// The internal registration interface, under the identifiers that Windows
// 10 builds up to 17035 gave it, newest first.
inline constexpr IID kApplicationAssociationRegistrationInternalInterfaces[] = {
    {0x5E35B9FB, 0xFB98, 0x4565, {0x8E, 0x0D, 0xB7, 0x46, 0x8D, 0xA3, 0x1B, 0x81}},
    {0x14EBCC88, 0x2831, 0x4FC8, {0xA5, 0xDF, 0x9F, 0x36, 0xA8, 0x1D, 0xB1, 0x2C}},
    {0x1C5C9D10, 0x1225, 0x4C97, {0x8C, 0x51, 0x98, 0xE1, 0xB6, 0xF0, 0xD4, 0xE0}},
    {0x229D59E2, 0xF94A, 0x402E, {0x9A, 0x9F, 0x3B, 0x84, 0xA1, 0xAC, 0xED, 0x77}},
    {0xC7225171, 0xB9A7, 0x4CF7, {0x86, 0x1F, 0x85, 0xAB, 0x7B, 0xA3, 0xC5, 0xB2}},
};
class IApplicationAssociationRegistrationInternal : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Slot3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Slot4() = 0;
  // Slot 5. |is_protocol| is FALSE for a file extension.
  virtual HRESULT STDMETHODCALLTYPE SetAppAsDefault(LPCWSTR app_registration_name,
                                                    LPCWSTR association, BOOL is_protocol) = 0;
};

inline constexpr IID kEnumAssocHandlersInterface = {
    0x973810AE, 0x9599, 0x4B88, {0x9E, 0x4D, 0x6E, 0xE9, 0x8C, 0x95, 0x52, 0xDA}};

// What a protocol handler of later builds answers besides IAssocHandler.
inline constexpr IID kAssocHandlerInternalInterface = {
    0xCA635855, 0xB44E, 0x4541, {0x95, 0x91, 0x9F, 0xAA, 0x53, 0x35, 0x4A, 0x53}};
class IAssocHandlerInternal : public IUnknown {
 public:
  // Slot 3.
  virtual HRESULT STDMETHODCALLTYPE MakeDefault(DWORD reserved) = 0;
};

// The user-association setter of later builds, for file extensions.
inline constexpr IID kUserAssociationSetterInterface = {
    0xFC0BE3A5, 0x6BE4, 0x423C, {0xB2, 0x87, 0x24, 0x89, 0x34, 0xE3, 0x79, 0xC7}};
class IUserAssociationSetter : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Slot3() = 0;
  // Slot 4.
  virtual HRESULT STDMETHODCALLTYPE SetProgIdForExtension(LPCWSTR prog_id, LPCWSTR extension,
                                                          DWORD reserved) = 0;
};

// SHAssocEnumHandlersForProtocolByApplication, exported by shell32 from
// Windows 8 on.
using AssocEnumHandlersForProtocolFunction = HRESULT(WINAPI*)(PCWSTR protocol, REFIID riid,
                                                              void** handlers);

// ApplicationActivationManager and its IApplicationActivationManager.
inline constexpr CLSID kApplicationActivationManagerClass = {
    0x45BA127D, 0x10A8, 0x46EA, {0x8A, 0xB7, 0x56, 0xEA, 0x90, 0x78, 0x94, 0x3C}};
inline constexpr IID kApplicationActivationManagerInterface = {
    0x2E941141, 0x7F97, 0x4756, {0xBA, 0x1D, 0x9D, 0xEC, 0xDE, 0x89, 0x4A, 0x3D}};
enum ActivateOptions : DWORD { kActivateOptionsNone = 0 };
class IApplicationActivationManager : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE ActivateApplication(LPCWSTR app_user_model_id,
                                                        LPCWSTR arguments, ActivateOptions options,
                                                        DWORD* process_id) = 0;
  virtual HRESULT STDMETHODCALLTYPE ActivateForFile(LPCWSTR app_user_model_id, IUnknown* items,
                                                    LPCWSTR verb, DWORD* process_id) = 0;
  virtual HRESULT STDMETHODCALLTYPE ActivateForProtocol(LPCWSTR app_user_model_id, IUnknown* items,
                                                        DWORD* process_id) = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_COMMON_ASSOCIATION_INTERFACES_H_
