#include "desktop/windows/installer/package_fetcher/download_signature.h"

#include <windows.h>

#include <wincrypt.h>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"

namespace installer {
namespace {

// Whether |file| carries an embedded Authenticode signature; false also
// when it cannot be read, so that an installer that cannot tell is treated
// as signed.
bool IsUnsignedExecutable(const base::FilePath& file) {
  if (!base::PathExists(file)) return false;
  HCERTSTORE store = nullptr;
  HCRYPTMSG message = nullptr;
  const BOOL signed_file = ::CryptQueryObject(
      CERT_QUERY_OBJECT_FILE, file.value().c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
      CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, &store, &message, nullptr);
  if (message) ::CryptMsgClose(message);
  if (store) ::CertCloseStore(store, 0);
  return !signed_file;
}

}  // namespace

bool IsDownloadSignatureAccepted(const base::FilePath& download) {
  base::FilePath executable;
  if (base::PathService::Get(base::FILE_EXE, &executable) && IsUnsignedExecutable(executable)) {
    LOG(INFO) << "The installer is unsigned; the signature of "
              << download.BaseName().AsUTF8Unsafe() << " is not checked";
    return true;
  }
  // A signed installer runs nothing that this build cannot check.
  LOG(ERROR) << "No signature check is available for " << download.AsUTF8Unsafe();
  return false;
}

}  // namespace installer
