#include "desktop/windows/installer/checksum_checker/file_hash.h"

#include <bcrypt.h>

#include <atomic>
#include <memory>
#include <vector>

#include "base/base64.h"
#include "base/logging.h"
#include "base/win/scoped_handle.h"
#include "crypto/secure_hash.h"

namespace installer {
namespace {

constexpr DWORD kReadPieceSize = 65536;

// Written without a lock: a race only lets one more call try the system
// library before every later one skips it.
std::atomic<bool> g_system_library_unusable{false};

using OpenAlgorithmProviderFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG);
using CloseAlgorithmProviderFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, ULONG);
using GetPropertyFn = NTSTATUS(WINAPI*)(BCRYPT_HANDLE, LPCWSTR, PUCHAR, ULONG, ULONG*, ULONG);
using CreateHashFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG,
                                       PUCHAR, ULONG, ULONG);
using DestroyHashFn = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE);
using HashDataFn = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
using FinishHashFn = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);

// The CNG entry points, looked up at run time since older systems lack the
// library.
struct CngFunctions {
  OpenAlgorithmProviderFn open_algorithm_provider = nullptr;
  CloseAlgorithmProviderFn close_algorithm_provider = nullptr;
  GetPropertyFn get_property = nullptr;
  CreateHashFn create_hash = nullptr;
  DestroyHashFn destroy_hash = nullptr;
  HashDataFn hash_data = nullptr;
  FinishHashFn finish_hash = nullptr;
};

template <typename Fn>
bool Resolve(HMODULE library, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(::GetProcAddress(library, name));
  return *fn != nullptr;
}

bool ResolveCng(HMODULE library, CngFunctions* cng) {
  return Resolve(library, "BCryptOpenAlgorithmProvider", &cng->open_algorithm_provider) &&
         Resolve(library, "BCryptCloseAlgorithmProvider", &cng->close_algorithm_provider) &&
         Resolve(library, "BCryptGetProperty", &cng->get_property) &&
         Resolve(library, "BCryptCreateHash", &cng->create_hash) &&
         Resolve(library, "BCryptDestroyHash", &cng->destroy_hash) &&
         Resolve(library, "BCryptHashData", &cng->hash_data) &&
         Resolve(library, "BCryptFinishHash", &cng->finish_hash);
}

bool Succeeded(NTSTATUS status) { return status >= 0; }

// Reads |file| to its end in pieces, handing each to |consume|, which may
// refuse it. False on a read failure or a refusal.
template <typename Consume>
bool ReadInPieces(HANDLE file, Consume consume) {
  std::vector<uint8_t> buffer(kReadPieceSize);
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file, buffer.data(), kReadPieceSize, &read, nullptr)) return false;
    if (read == 0) return true;
    if (!consume(buffer.data(), read)) return false;
  }
}

// The provider and hash handles of one CNG hash, closed in reverse order.
class CngHash {
 public:
  explicit CngHash(const CngFunctions& cng) : cng_(cng) {}
  CngHash(const CngHash&) = delete;
  CngHash& operator=(const CngHash&) = delete;
  ~CngHash() {
    if (hash_) cng_.destroy_hash(hash_);
    if (provider_) cng_.close_algorithm_provider(provider_, 0);
  }

  bool Create() {
    if (!Succeeded(cng_.open_algorithm_provider(&provider_, BCRYPT_SHA1_ALGORITHM, nullptr, 0)))
      return false;
    DWORD object_length = 0;
    ULONG written = 0;
    if (!Succeeded(cng_.get_property(provider_, BCRYPT_OBJECT_LENGTH,
                                     reinterpret_cast<PUCHAR>(&object_length),
                                     sizeof(object_length), &written, 0)) ||
        written != sizeof(object_length)) {
      return false;
    }
    object_.resize(object_length);
    return Succeeded(
        cng_.create_hash(provider_, &hash_, object_.data(), object_length, nullptr, 0, 0));
  }

  bool Update(uint8_t* data, DWORD length) {
    return Succeeded(cng_.hash_data(hash_, data, length, 0));
  }

  bool Finish(Sha1Digest* digest) {
    return Succeeded(cng_.finish_hash(hash_, digest->data(), kSha1Length, 0));
  }

 private:
  const CngFunctions& cng_;
  BCRYPT_ALG_HANDLE provider_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
  // The hash object's memory; it must outlive the hash handle.
  std::vector<uint8_t> object_;
};

}  // namespace

namespace internal {

bool ComputeSha1WithSystemLibrary(HANDLE file, Sha1Digest* digest) {
  // Only from the system folder, so that a planted copy beside the installer
  // is never loaded.
  base::win::ScopedModule library(
      ::LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!library.is_valid()) return false;
  CngFunctions cng;
  if (!ResolveCng(library.get(), &cng)) return false;

  CngHash hash(cng);
  return hash.Create() &&
         ReadInPieces(file,
                      [&](uint8_t* data, DWORD length) { return hash.Update(data, length); }) &&
         hash.Finish(digest);
}

bool ComputeSha1Builtin(HANDLE file, Sha1Digest* digest) {
  auto hash = crypto::SecureHash::Create(crypto::SecureHash::SHA1);
  if (!ReadInPieces(file, [&](uint8_t* data, DWORD length) {
        hash->Update(data, length);
        return true;
      })) {
    return false;
  }
  hash->Finish(digest->data(), digest->size());
  return true;
}

}  // namespace internal

bool ComputeFileSha1(const base::FilePath& path, Sha1Digest* digest) {
  base::win::ScopedFileHandle file(::CreateFileW(path.value().c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.is_valid()) return false;

  if (!g_system_library_unusable.load(std::memory_order_relaxed)) {
    if (internal::ComputeSha1WithSystemLibrary(file.get(), digest)) return true;
    VLOG(1) << "The system hash library failed; using the built-in SHA-1";
    g_system_library_unusable.store(true, std::memory_order_relaxed);
  }

  // The failed route may have read part of the file.
  LARGE_INTEGER start = {};
  if (!::SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN)) return false;
  return internal::ComputeSha1Builtin(file.get(), digest);
}

bool CheckFileHash(const base::FilePath& path, std::string_view expected, InstallerError* error) {
  Sha1Digest digest;
  if (!ComputeFileSha1(path, &digest)) {
    return error->SetFromWindowsError(kResultFailed, "Failed to read " + path.AsUTF8Unsafe(),
                                      ::GetLastError(), path.value());
  }
  const std::string actual = base::Base64Encode(digest);
  if (actual == expected) return true;
  return error->Set(
      kResultFailed,
      path.AsUTF8Unsafe() + " hash doesn't match: " + std::string(expected) + " vs. " + actual,
      path.value());
}

}  // namespace installer
