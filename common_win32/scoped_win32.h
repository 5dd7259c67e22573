// Owners for the cryptography objects of the code in this folder, which both
// installer libraries compile and which therefore uses nothing but Win32, the
// C++ library and the platform layer's header-only handle template (kernel
// handles, files, views and local memory have their owners there).
#ifndef COMMON_WIN32_SCOPED_WIN32_H_
#define COMMON_WIN32_SCOPED_WIN32_H_

#include <windows.h>
// After windows.h, which it builds on.
#include <wincrypt.h>

#include "base/win/scoped_handle.h"

namespace common_win32 {

struct CertStoreTraits {
  using Handle = HCERTSTORE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle store) { ::CertCloseStore(store, 0); }
};
using ScopedCertStore = base::win::ScopedGeneric<CertStoreTraits>;

struct CryptMsgTraits {
  using Handle = HCRYPTMSG;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle message) { ::CryptMsgClose(message); }
};
using ScopedCryptMsg = base::win::ScopedGeneric<CryptMsgTraits>;

struct CertContextTraits {
  using Handle = PCCERT_CONTEXT;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle certificate) { ::CertFreeCertificateContext(certificate); }
};
using ScopedCertContext = base::win::ScopedGeneric<CertContextTraits>;

struct CertChainTraits {
  using Handle = PCCERT_CHAIN_CONTEXT;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle chain) { ::CertFreeCertificateChain(chain); }
};
using ScopedCertChain = base::win::ScopedGeneric<CertChainTraits>;

struct CryptProviderTraits {
  using Handle = HCRYPTPROV;
  static Handle Invalid() { return 0; }
  static void Close(Handle provider) { ::CryptReleaseContext(provider, 0); }
};
using ScopedCryptProvider = base::win::ScopedGeneric<CryptProviderTraits>;

struct CryptHashTraits {
  using Handle = HCRYPTHASH;
  static Handle Invalid() { return 0; }
  static void Close(Handle hash) { ::CryptDestroyHash(hash); }
};
using ScopedCryptHash = base::win::ScopedGeneric<CryptHashTraits>;

struct CryptKeyTraits {
  using Handle = HCRYPTKEY;
  static Handle Invalid() { return 0; }
  static void Close(Handle key) { ::CryptDestroyKey(key); }
};
using ScopedCryptKey = base::win::ScopedGeneric<CryptKeyTraits>;

}  // namespace common_win32

#endif  // COMMON_WIN32_SCOPED_WIN32_H_
