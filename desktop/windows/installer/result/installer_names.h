// Names that the installer derives from the product name: the folder of its
// logs and downloads, and the log file's name. Any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_NAMES_H_
#define DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_NAMES_H_

#include <windows.h>

#include <string>

namespace installer {

// |format| with its one "%s" filled by the product name, lower-cased by ASCII
// rules when asked.
std::string FormatWithProductName(const char* format, bool lower_case);

// "<Product> Installer": the sub-folder of the temporary folder that holds the
// logs and the downloads.
std::wstring GetInstallerFolderName();

// "<product>_installer_<yyyymmddhhmmssmmm>.log" for the given local time.
std::wstring GetInstallerLogFileName(const SYSTEMTIME& local_time);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_RESULT_INSTALLER_NAMES_H_
