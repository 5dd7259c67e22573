#include "desktop/windows/installer/package_fetcher/unpack_folder.h"

#include "base/files/contained_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/service/installation_file_names.h"

namespace installer {
namespace {

constexpr const wchar_t* kOwnFileNames[] = {
    kPackageFileName,        kSetupFileName,
    kPackageVersionFileName, kServerTrackingDataFileName,
    kReadyMarkerFileName,    kInstallerPrefsIncludeFileName,
    kFilesListFileName,      kAdditionalFileTempName,
};

constexpr char kFilesListLineEnd[] = "\r\n";

// Windows ignores case and drops trailing dots and blanks, so "Ready." opens
// "ready" as surely as "ready" does. Only the first part of the name counts:
// a folder "ready" made for "ready\x" would keep the marker from being
// written just as surely as a file of that name.
bool IsOwnFileName(std::wstring_view filename) {
  filename = filename.substr(0, filename.find_first_of(L"\\/"));
  const size_t end = filename.find_last_not_of(L". ");
  filename = filename.substr(0, end == std::wstring_view::npos ? 0 : end + 1);
  for (const wchar_t* own : kOwnFileNames) {
    if (base::EqualsCaseInsensitiveASCII(filename, own)) return true;
  }
  return false;
}

// Whether Windows would read the file when it loads one of the folder's
// own from beside it: the copy of the installer that is run from there,
// say.
bool SteersLoadingOfAnOwnFile(std::wstring_view filename) {
  for (const wchar_t* own : kOwnFileNames) {
    if (base::SteersLoadingOf(filename, own)) return true;
  }
  return false;
}

}  // namespace

bool GetComponentDestination(const base::FilePath& folder, const std::wstring& filename,
                             base::FilePath* destination) {
  const char* problem = nullptr;
  if (filename.find_first_of(L"\r\n") != std::wstring::npos)
    problem = "holds a line break";
  else if (!base::IsContainedRelativePath(filename))
    problem = "would leave the unpack folder";
  else if (IsOwnFileName(filename))
    problem = "would replace a file of the unpack folder";
  else if (SteersLoadingOfAnOwnFile(filename))
    problem = "would steer how Windows loads a file of the unpack folder";
  // Also catches another name for a file already there, such as its short
  // 8.3 name, and a second component of the same name.
  else if (base::PathExists(folder.Append(filename)))
    problem = "names a file that is already there";
  if (problem) {
    LOG(ERROR) << "Skipping additional file \"" << base::Excerpt(base::WideToUTF8(filename))
               << "\": the name " << problem;
    return false;
  }
  *destination = folder.Append(filename);
  return true;
}

bool AppendToFilesList(const base::FilePath& folder, const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + kFilesListLineEnd;
  if (names.empty()) text = kFilesListLineEnd;
  const base::FilePath list = folder.Append(kFilesListFileName);
  return base::PathExists(list) ? base::AppendToFile(list, text) : base::WriteFile(list, text);
}

}  // namespace installer
