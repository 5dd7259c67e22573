// Whether a downloaded executable may be used as far as its signature goes.
// An installer that is itself unsigned, a development build, accepts any
// download (its checksum is still checked); a signed installer needs the
// download signed by the expected signer. Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_DOWNLOAD_SIGNATURE_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_DOWNLOAD_SIGNATURE_H_

#include "base/files/file_path.h"

namespace installer {

bool IsDownloadSignatureAccepted(const base::FilePath& download);

// The same rule for a component that is placed as it came: one that Windows
// could run or load (it starts as every program and library does) needs the
// signature of a downloaded executable; any other file is data and goes by
// its checksum alone.
bool IsPlainComponentSignatureAccepted(const base::FilePath& download);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_DOWNLOAD_SIGNATURE_H_
