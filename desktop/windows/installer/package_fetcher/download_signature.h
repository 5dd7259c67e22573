// Whether a downloaded executable may be used as far as its signature goes.
// An installer that is itself unsigned, a development build, accepts any
// download (its checksum is still checked); a signed installer needs the
// download signed by the expected signer. Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_DOWNLOAD_SIGNATURE_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_DOWNLOAD_SIGNATURE_H_

#include "base/files/file_path.h"

namespace installer {

bool IsDownloadSignatureAccepted(const base::FilePath& download);

// Whether Windows could run or load the file |name| names whatever it holds:
// its extension is one of a program, a library, a script or a file that
// redirects what a program loads (trailing dots and blanks, which Windows
// drops from a name, do not hide it).
bool IsProgramFileName(const base::FilePath& name);

// The same rule for a component that is placed as it came, under |name|
// (relative to where it is placed): one that Windows could run or load, by
// its content (it starts as every program and library does) or by its
// name, needs the signature of a downloaded executable; any other file is
// data and goes by its checksum alone. The caller holds |download| against
// changes.
bool IsPlainComponentSignatureAccepted(const base::FilePath& download, const base::FilePath& name);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_DOWNLOAD_SIGNATURE_H_
