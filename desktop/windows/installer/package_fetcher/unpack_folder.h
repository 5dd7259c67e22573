// The files of an unpack folder, which the fetcher fills and the backend and
// the installation steps read, and the rule for the names of the components
// that the download service places there beside them.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_UNPACK_FOLDER_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_UNPACK_FOLDER_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"

namespace installer {

inline constexpr wchar_t kPackageFileName[] = L"tarna_package";
inline constexpr wchar_t kPackageVersionFileName[] = L"package_version";
inline constexpr wchar_t kReadyMarkerFileName[] = L"ready";
inline constexpr wchar_t kAdditionalFileTempName[] = L"additional_file.tmp";

// Where a component named |filename| by the download service goes in
// |folder|. False, and the name logged, for a name that would leave the
// folder, holds a line break (it is listed line by line in "files_list"),
// would replace one of the folder's own files above or be read when Windows
// loads one of them ("setup.exe.local"), or names anything that is there
// already: a component must never stand in for the package that
// was checked.
bool GetComponentDestination(const base::FilePath& folder, const std::wstring& filename,
                             base::FilePath* destination);

// Adds the placed component names, one a line, to the folder's
// "files_list", creating it when missing. An empty list still adds a line
// end, so the file exists once the components were handled.
bool AppendToFilesList(const base::FilePath& folder, const std::vector<std::string>& names);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_UNPACK_FOLDER_H_
