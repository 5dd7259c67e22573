// What the download service's reply asks for: which additional components
// to fetch and which package, full or minimal, with its checksum. Stateless;
// any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_DOWNLOAD_URL_REPLY_H_
#define DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_DOWNLOAD_URL_REPLY_H_

#include <string>
#include <vector>

#include "base/values.h"
#include "desktop/windows/installer/result/installer_error.h"

namespace installer {

inline constexpr char kComponentTypeCompanion[] = "companion";
inline constexpr char kComponentTypePartnerContent[] = "partner_content";
inline constexpr char kComponentTypeDownloadableResource[] = "downloadable_resource";

// The reply's components that this run fetches: the companion only when
// |want_companion|, partner content always, and only the |needed|
// downloadable resources. Anything else is dropped.
base::ListValue SelectComponents(const base::DictionaryValue& reply, bool want_companion,
                                 const std::vector<std::string>& needed);

// Whether every |needed| name is the "filename" of one of |components|.
bool AllNeededResourcesOffered(const base::ListValue& components,
                               const std::vector<std::string>& needed);

struct PrimaryPackage {
  std::string url;
  std::string checksum;
  bool minimal = false;
};

// The minimal package when |minimal_wanted| and the reply offers it whole,
// else the full package. False, with the reason in |error| (a failed fetch,
// about no file), when the full package is needed and not offered.
bool ChoosePrimaryPackage(const base::DictionaryValue& reply, bool minimal_wanted,
                          PrimaryPackage* package, InstallerError* error);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_PACKAGE_FETCHER_DOWNLOAD_URL_REPLY_H_
