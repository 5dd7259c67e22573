// Whether an executable that the installer obtained carries a signature, and
// whether that signature is a genuine one by the maker's own certificate.
// Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_SIGNATURE_CHECK_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_SIGNATURE_CHECK_H_

#include <string>

#include "base/files/file_path.h"

namespace installer {

// Whether the PE image at |path| has a certificate table, in
// |has_signature|. False when the file cannot be read or is no PE32 or PE32+
// image; nothing is read beyond the end of the file.
bool HasEmbeddedSignature(const base::FilePath& path, bool* has_signature);

// True when the file's Authenticode signature verifies and a genuine signer
// of it, or of a signature nested in it, is the branding's expected signer.
// When |signature_log| is given, what Windows said and who signed the file
// are appended to it, for the caller's report.
bool VerifyFileSignature(const base::FilePath& path, std::string* signature_log);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_SIGNATURE_CHECK_H_
