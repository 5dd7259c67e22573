#include "desktop/windows/installer/steps/uninstall_survey.h"

#include <vector>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/string_split.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/windows_version.h"
#include "base/win/wmi.h"
#include "desktop/common/autoupdate/updatechecker/globalstorage_win.h"
#include "desktop/common/branding/branding_config.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/windows/installer/service/browser_installation.h"

namespace installer {
namespace {

constexpr char kSurveyUrlName[] = "uninstall_survey";
constexpr char kUuidName[] = "UUID";

std::string ReadUuid(const base::FilePath& installation_folder) {
  autoupdate::GlobalStorage* storage = autoupdate::GlobalStorage::GetInstance();
  base::FilePath profile;
  if (FolderBrowserInstallation(installation_folder).GetProfileFolder(&profile))
    storage->Init(profile);
  std::string uuid;
  storage->Get(kUuidName, &uuid);
  return uuid;
}

}  // namespace

std::string MakeSurveyAddress(const std::string& survey, const std::string& version,
                              const std::string& uuid, const std::wstring& welcome_url) {
  std::string address = survey + "?version=" + version + "&uuid=" + uuid;
  const std::vector<std::string> parts =
      base::SplitString(base::WideToUTF8(welcome_url), "?", base::WhitespaceHandling::kKeep,
                        base::SplitResult::kNonEmpty);
  if (parts.size() == 2) address += "&" + parts[1];
  return address;
}

std::wstring MakeSurveyCommandLine(const base::FilePath& program_files, const std::string& address,
                                   bool private_mode) {
  // Written out here: the browser's own switch comes before the address,
  // where a command line of ours would end the switches first.
  const base::FilePath browser = program_files.Append(L"Internet Explorer\\iexplore.exe");
  std::wstring command_line = L"\"" + browser.value() + L"\"";
  if (private_mode) command_line += L" -private";
  return command_line + L" " +
         base::CommandLine::QuoteForCommandLineToArgvW(base::UTF8ToWide(address));
}

std::optional<std::wstring> PrepareUninstallSurvey(const base::FilePath& installation_folder,
                                                   const std::wstring& welcome_url) {
  const std::string survey = branding::GetBrandingConfig().GetUrl(kSurveyUrlName);
  if (survey.empty()) return std::nullopt;
  VLOG(1) << "Trying to display the uninstall survey";
  const std::string address = MakeSurveyAddress(survey, branding::GetFullVersion(),
                                                ReadUuid(installation_folder), welcome_url);
  base::FilePath program_files;
  if (!base::PathService::Get(base::DIR_PROGRAM_FILES, &program_files)) return std::nullopt;
  const bool private_mode = base::win::GetVersion() >= base::win::VERSION_WIN8;
  return MakeSurveyCommandLine(program_files, address, private_mode);
}

void OpenUninstallSurvey(const std::wstring& command_line) {
  base::win::WmiLaunchProcess(command_line, nullptr);
}

}  // namespace installer
