// For tests: the loopback download server (tests/servers/download_server.py)
// that the test runner starts in the test's own network namespace for every
// suite whose name ends in "ServerTest", with its ports and the certificate
// of its root in the environment. Header only, so that nothing of it is
// built into the product.
#ifndef DESKTOP_WINDOWS_INSTALLER_WININET_TEST_DOWNLOAD_SERVER_H_
#define DESKTOP_WINDOWS_INSTALLER_WININET_TEST_DOWNLOAD_SERVER_H_

#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/guid.h"
#include "base/strings/utf_string_conversions.h"

namespace installer::test {

inline constexpr char kHttpPortVariable[] = "TARNA_DOWNLOAD_SERVER_HTTP_PORT";
inline constexpr char kHttpsPortVariable[] = "TARNA_DOWNLOAD_SERVER_HTTPS_PORT";
inline constexpr char kRootCertificateVariable[] = "TARNA_DOWNLOAD_SERVER_ROOT";

inline std::string ServerVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Adds the server's root to the machine's Root store, so that HTTPS works.
// Fails the calling test when the runner started no server.
inline void TrustDownloadServer() {
  const std::string root_path = ServerVariable(kRootCertificateVariable);
  ASSERT_FALSE(ServerVariable(kHttpPortVariable).empty() || root_path.empty())
      << "this suite needs the download server that the test runner starts";
  std::string der;
  ASSERT_TRUE(base::ReadFileToString(base::FilePath::FromUTF8Unsafe(root_path), &der));
  HCERTSTORE store =
      ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  ASSERT_NE(store, nullptr);
  const BOOL added = ::CertAddEncodedCertificateToStore(
      store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
      static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  ::CertCloseStore(store, 0);
  ASSERT_TRUE(added) << ::GetLastError();
}

// The answers of |plan| (see the server) for one download of its own.
inline std::wstring DownloadServerUrl(bool https, std::string_view plan, int size = 0,
                                      std::string_view host = "localhost",
                                      std::string_view query = "") {
  std::string url = https ? "https://" : "http://";
  url.append(host).append(":").append(
      ServerVariable(https ? kHttpsPortVariable : kHttpPortVariable));
  url.append("/").append(plan).append("/").append(base::GenerateGUID());
  url.append("?size=").append(std::to_string(size));
  if (!query.empty()) url.append("&").append(query);
  return base::UTF8ToWide(url);
}

// What the server sends for a resource of |size| bytes.
inline std::string TestResource(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

}  // namespace installer::test

#endif  // DESKTOP_WINDOWS_INSTALLER_WININET_TEST_DOWNLOAD_SERVER_H_
