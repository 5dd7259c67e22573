#include "desktop/windows/installer/service/installation_status_file_loader.h"

#include <cstdint>
#include <string_view>

#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/installation_status_reader.h"
#include "desktop/windows/installer/service/installation_status_recoverer.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"

namespace installer {

namespace {

struct StatusFileKind {
  InstallationStatusSource source;
  const wchar_t* file_name;
  // Names the file in the reason it was unusable.
  const char* description;
};
constexpr StatusFileKind kStatusFileKinds[] = {
    {kStatusSourcePrimary, kInstallationStatusFileName, "Tarna JSON status file"},
    {kStatusSourceLegacyXml, kLegacyInstallationStatusFileName, "Tarna legacy XML status file"},
};

const StatusFileKind& GetStatusFileKind(InstallationStatusSource source) {
  return source == kStatusSourceLegacyXml ? kStatusFileKinds[1] : kStatusFileKinds[0];
}

}  // namespace

InstallationStatusFileLoader::InstallationStatusFileLoader() = default;
InstallationStatusFileLoader::~InstallationStatusFileLoader() = default;

std::unique_ptr<InstallationStatus> InstallationStatusFileLoader::Load(const base::FilePath& folder,
                                                                       int recovery_mode,
                                                                       InstallerError* error,
                                                                       std::string* file_text) {
  if (std::unique_ptr<InstallationStatus> status =
          LoadStatusFiles(folder, recovery_mode, error, file_text)) {
    return status;
  }
  return InstallationStatusRecoverer::GetInstance()->Recover(folder);
}

std::unique_ptr<InstallationStatus> InstallationStatusFileLoader::LoadStatusFiles(
    const base::FilePath& folder, int recovery_mode, InstallerError* error,
    std::string* file_text) {
  std::unique_ptr<InstallationStatus> status;
  switch (ReadStatusFile(folder, kStatusSourcePrimary, &status, error, file_text)) {
    case FileState::kParsed:
      return status;
    case FileState::kUnusable:
      if (recovery_mode == kStatusRecoveryNever) return nullptr;
      return LoadNewestOldStatus(folder, error);
    case FileState::kMissing:
      break;
  }
  if (ReadStatusFile(folder, kStatusSourceLegacyXml, &status, error, file_text) ==
      FileState::kParsed) {
    return status;
  }
  if (recovery_mode != kStatusRecoveryFromOldCopies) return nullptr;
  return LoadNewestOldStatus(folder, error);
}

InstallationStatusFileLoader::FileState InstallationStatusFileLoader::ReadStatusFile(
    const base::FilePath& folder, InstallationStatusSource source,
    std::unique_ptr<InstallationStatus>* status, InstallerError* error, std::string* file_text) {
  const StatusFileKind& kind = GetStatusFileKind(source);
  const base::FilePath file = folder.Append(kind.file_name);
  InstallerError parse_error;
  *status = ParseStatusFile(file, source, &parse_error);
  if (*status) return FileState::kParsed;
  if (!base::PathExists(file)) return FileState::kMissing;

  std::string reason = std::string(kind.description) + ", " + parse_error.message;
  if (!ReadStatusFileText(file, file_text)) {
    reason += " Cannot read the file to string.";
  } else if (file_text->empty()) {
    reason += " Status file empty.";
  }
  error->Set(kResultFailed, reason, file.value());
  return FileState::kUnusable;
}

std::unique_ptr<InstallationStatus> InstallationStatusFileLoader::LoadNewestOldStatus(
    const base::FilePath& folder, InstallerError* error) {
  base::FilePath copy;
  InstallationStatusSource source;
  if (!FindNewestOldStatus(folder, &copy, &source)) return nullptr;
  VLOG(1) << "Using the old status copy " << copy;
  return ParseStatusFile(copy, source, error);
}

std::unique_ptr<InstallationStatus> ParseStatusFile(const base::FilePath& file,
                                                    InstallationStatusSource source,
                                                    InstallerError* error) {
  if (!base::PathExists(file)) return nullptr;
  std::unique_ptr<InstallationStatusReader> reader = CreateInstallationStatusReader(source);
  if (!reader) return nullptr;
  std::string text;
  if (!ReadStatusFileText(file, &text)) {
    error->Set(kResultFailed, "Cannot read a file to string", file.value());
    return nullptr;
  }
  std::unique_ptr<InstallationStatus> status = reader->Read(text, source);
  if (!status) error->Set(kResultFailed, reader->GetLastError(), file.value());
  return status;
}

bool FindNewestOldStatus(const base::FilePath& folder, base::FilePath* file,
                         InstallationStatusSource* source) {
  int64_t newest = 0;
  base::FileEnumerator enumerator(folder.Append(kOldStatusFolderName), false,
                                  base::FileEnumerator::FILES);
  for (base::FilePath copy = enumerator.Next(); !copy.empty(); copy = enumerator.Next()) {
    const std::wstring name = copy.BaseName().value();
    const bool json = name.find(kInstallationStatusFileName) != std::wstring::npos;
    if (!json && name.find(kLegacyInstallationStatusFileName) == std::wstring::npos) continue;
    // The copies are named after the seconds of their move: the largest
    // number is the newest.
    std::wstring extension = copy.Extension();
    int64_t number = 0;
    if (extension.empty() || !base::StringToInt64(base::WideToUTF8(extension.substr(1)), &number))
      continue;
    if (number <= newest) continue;
    newest = number;
    *file = copy;
    *source =
        json ? kStatusSourceRecoveredFromOldFiles : kStatusSourceLegacyXmlRecoveredFromOldFiles;
  }
  return newest > 0;
}

std::unique_ptr<InstallationStatusLoader> MakeInstallationStatusFileLoader() {
  return std::make_unique<InstallationStatusFileLoader>();
}

}  // namespace installer
