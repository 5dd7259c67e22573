// The survey that an interactive uninstallation opens in Internet Explorer:
// its address, which carries the version, the user's id and the query of the
// installation's welcome page, and the browser command that opens it. Runs
// on the uninstallation's sequence, a COM thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_UNINSTALL_SURVEY_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_UNINSTALL_SURVEY_H_

#include <optional>
#include <string>

#include "base/files/file_path.h"

namespace installer {

std::string MakeSurveyAddress(const std::string& survey, const std::string& version,
                              const std::string& uuid, const std::wstring& welcome_url);

// Internet Explorer in |program_files| with the address as one argument,
// whatever the address holds; |private_mode| keeps no history of it.
std::wstring MakeSurveyCommandLine(const base::FilePath& program_files, const std::string& address,
                                   bool private_mode);

// The command that opens the branding's survey for the installation in
// |installation_folder|, or none when the branding has no survey. The user's
// id is read now, while the installation's preferences still locate it.
std::optional<std::wstring> PrepareUninstallSurvey(const base::FilePath& installation_folder,
                                                   const std::wstring& welcome_url);

// Starts the survey's browser and does not wait for it.
void OpenUninstallSurvey(const std::wstring& command_line);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_UNINSTALL_SURVEY_H_
