// The addresses of the download service: where the download-URL request and
// the preference-defaults request go, and which hosts their answers (and
// their redirects) may come from. Stateless; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_DOWNLOAD_SERVICE_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_DOWNLOAD_SERVICE_H_

#include <string>
#include <vector>

namespace base {
class CommandLine;
}

namespace installer {

// The maker's servers, the branding's own domain and the local test hosts.
std::vector<std::wstring> GetDownloadServiceHosts();

// The download-URL request for |architecture| (1 is x64), asking also for
// the |needed| downloadable resources.
std::wstring BuildDownloadUrlRequestUrl(const base::CommandLine& command_line, int architecture,
                                        const std::vector<std::string>& needed);

std::wstring BuildPrefDefaultOverridesUrl(const base::CommandLine& command_line);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_DOWNLOAD_SERVICE_H_
