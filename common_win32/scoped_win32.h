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

using base::win::NullHandleTraits;
using base::win::ScopedGeneric;

struct CertStoreTraits {
  using Handle = HCERTSTORE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle store) { ::CertCloseStore(store, 0); }
};
using ScopedCertStore = ScopedGeneric<CertStoreTraits>;

using ScopedCryptMsg = ScopedGeneric<NullHandleTraits<HCRYPTMSG, ::CryptMsgClose>>;
using ScopedCertContext =
    ScopedGeneric<NullHandleTraits<PCCERT_CONTEXT, ::CertFreeCertificateContext>>;
using ScopedCertChain =
    ScopedGeneric<NullHandleTraits<PCCERT_CHAIN_CONTEXT, ::CertFreeCertificateChain>>;

struct CryptProviderTraits {
  using Handle = HCRYPTPROV;
  static Handle Invalid() { return 0; }
  static void Close(Handle provider) { ::CryptReleaseContext(provider, 0); }
};
using ScopedCryptProvider = ScopedGeneric<CryptProviderTraits>;

using ScopedCryptHash = ScopedGeneric<NullHandleTraits<HCRYPTHASH, ::CryptDestroyHash>>;
using ScopedCryptKey = ScopedGeneric<NullHandleTraits<HCRYPTKEY, ::CryptDestroyKey>>;

}  // namespace common_win32

#endif  // COMMON_WIN32_SCOPED_WIN32_H_
