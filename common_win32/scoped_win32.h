// Owners for the Windows objects of the code in this folder, which both
// installer libraries compile and which therefore uses nothing but Win32 and
// the C++ library. The same shape as the platform layer's handle template:
// a traits class names the handle type, its invalid value and its release.
#ifndef COMMON_WIN32_SCOPED_WIN32_H_
#define COMMON_WIN32_SCOPED_WIN32_H_

#include <windows.h>
// After windows.h, which it builds on.
#include <wincrypt.h>

#include <utility>

namespace common_win32 {

template <typename Traits>
class Scoped {
 public:
  using Handle = typename Traits::Handle;

  Scoped() : handle_(Traits::Invalid()) {}
  explicit Scoped(Handle handle) : handle_(handle) {}
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  Scoped(Scoped&& other) noexcept : handle_(other.release()) {}
  Scoped& operator=(Scoped&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Scoped() { reset(); }

  bool is_valid() const { return handle_ != Traits::Invalid(); }
  explicit operator bool() const { return is_valid(); }
  Handle get() const { return handle_; }

  void reset(Handle handle = Traits::Invalid()) {
    if (handle_ != Traits::Invalid() && handle_ != handle) Traits::Close(handle_);
    handle_ = handle;
  }
  [[nodiscard]] Handle release() { return std::exchange(handle_, Traits::Invalid()); }
  // For out-parameters: releases what is held and hands out the slot.
  Handle* Receive() {
    reset();
    return &handle_;
  }

 private:
  Handle handle_;
};

// Kernel handles whose invalid value is NULL (processes, threads, pipes'
// ends as CreatePipe gives them, mappings).
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle handle) { ::CloseHandle(handle); }
};
using ScopedKernelHandle = Scoped<KernelHandleTraits>;

struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) { ::CloseHandle(handle); }
};
using ScopedFileHandle = Scoped<FileHandleTraits>;

struct MappedViewTraits {
  using Handle = const void*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle view) { ::UnmapViewOfFile(view); }
};
using ScopedMappedView = Scoped<MappedViewTraits>;

struct CertStoreTraits {
  using Handle = HCERTSTORE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle store) { ::CertCloseStore(store, 0); }
};
using ScopedCertStore = Scoped<CertStoreTraits>;

struct CryptMsgTraits {
  using Handle = HCRYPTMSG;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle message) { ::CryptMsgClose(message); }
};
using ScopedCryptMsg = Scoped<CryptMsgTraits>;

struct CertContextTraits {
  using Handle = PCCERT_CONTEXT;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle certificate) { ::CertFreeCertificateContext(certificate); }
};
using ScopedCertContext = Scoped<CertContextTraits>;

struct CertChainTraits {
  using Handle = PCCERT_CHAIN_CONTEXT;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle chain) { ::CertFreeCertificateChain(chain); }
};
using ScopedCertChain = Scoped<CertChainTraits>;

struct CryptProviderTraits {
  using Handle = HCRYPTPROV;
  static Handle Invalid() { return 0; }
  static void Close(Handle provider) { ::CryptReleaseContext(provider, 0); }
};
using ScopedCryptProvider = Scoped<CryptProviderTraits>;

struct CryptHashTraits {
  using Handle = HCRYPTHASH;
  static Handle Invalid() { return 0; }
  static void Close(Handle hash) { ::CryptDestroyHash(hash); }
};
using ScopedCryptHash = Scoped<CryptHashTraits>;

struct CryptKeyTraits {
  using Handle = HCRYPTKEY;
  static Handle Invalid() { return 0; }
  static void Close(Handle key) { ::CryptDestroyKey(key); }
};
using ScopedCryptKey = Scoped<CryptKeyTraits>;

// Memory that a CRYPT_DECODE_ALLOC_FLAG decode handed out.
struct LocalMemoryTraits {
  using Handle = void*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle memory) { ::LocalFree(memory); }
};
using ScopedLocalMemory = Scoped<LocalMemoryTraits>;

}  // namespace common_win32

#endif  // COMMON_WIN32_SCOPED_WIN32_H_
