// The language and scale packs that a minimal package leaves out and that
// are fetched later for the languages and monitor scales in use: the table of
// every such file with the SHA-1 digest of the copy a full package ships, and
// the lists derived from it. Constant data; any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_COMMON_DOWNLOADABLE_RESOURCES_H_
#define DESKTOP_WINDOWS_INSTALLER_COMMON_DOWNLOADABLE_RESOURCES_H_

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"

namespace installer {

struct DownloadableResource {
  // Relative to a version or package folder, with '/' between components.
  const char* path;
  // Base64 of the 20-byte SHA-1 digest.
  const char* sha1_base64;
};

// Every pack followed by its ".info" file, in the order readers walk them.
std::span<const DownloadableResource> GetDownloadableResources();

// The resource's path as a relative Windows path.
base::FilePath ResourceRelativePath(const DownloadableResource& resource);

// Scale ids: 0 is 100 %, which every package has; 1 to 4 need a pack each.
inline constexpr int kScaleId100 = 0;
inline constexpr int kScaleId125 = 1;
inline constexpr int kScaleId150 = 2;
inline constexpr int kScaleId200 = 3;
inline constexpr int kScaleId250 = 4;

// The relative name of the pack of installer language |language| ("en",
// "pt-br"), as the table spells it ("localization/en-US.pak",
// "localization/pt-BR.pak"). A language without a pack of its own keeps its
// tag in the name: no service offers that pack, so the full package, which
// holds every pack the browser may fall back on, is taken.
std::string GetLocalizationPackName(std::wstring_view language);

// The packs a machine needs beyond a minimal package: the language's pack
// (when a language is given), then one pack per scale id, ascending.
std::vector<std::string> GetRequiredResourceFiles(std::wstring_view language,
                                                  const std::set<int>& scale_ids);

// The table's files, in table order, that |folder| lacks.
std::vector<std::string> GetMissingDownloadableResources(const base::FilePath& folder);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_COMMON_DOWNLOADABLE_RESOURCES_H_
