#include "desktop/windows/installer/common/downloadable_resources.h"

#include "base/files/file_util.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "desktop/windows/l10n_handler/resource_l10n_handler.h"

namespace installer {
namespace {

// The pack of a language that the host offers.
struct LanguagePack {
  const char* tag;
  const char* path;
};

// Made at build time from the resource packs that the full package ships and
// from the host's language list.
#include "desktop/windows/installer/common/downloadable_resource_rows.inc"

struct ScalePack {
  int scale_id;
  const char* file_name;
};

constexpr char kLocalizationFolder[] = "localization/";
constexpr char kPackExtension[] = ".pak";

constexpr ScalePack kScalePacks[] = {
    {kScaleId125, "tarna_125_percent.pak"},
    {kScaleId150, "tarna_150_percent.pak"},
    {kScaleId200, "tarna_200_percent.pak"},
    {kScaleId250, "tarna_250_percent.pak"},
};

}  // namespace

std::span<const DownloadableResource> GetDownloadableResources() {
  return kDownloadableResourceRows;
}

base::FilePath ResourceRelativePath(const DownloadableResource& resource) {
  return base::FilePath::FromUTF8Unsafe(resource.path).NormalizePathSeparators();
}

std::string GetLocalizationPackName(std::wstring_view language) {
  // The tables' own tag of an older code ("no" is "nb"); tags are compared
  // without regard to case, the pack names the service offers exactly.
  const std::string tag = base::WideToUTF8(l10n::ConvertIsoLanguageCode(language));
  for (const LanguagePack& pack : kLanguagePackRows) {
    if (base::EqualsCaseInsensitiveASCII(tag, pack.tag)) return pack.path;
  }
  return kLocalizationFolder + tag + kPackExtension;
}

std::vector<std::string> GetRequiredResourceFiles(std::wstring_view language,
                                                  const std::set<int>& scale_ids) {
  std::vector<std::string> files;
  if (!language.empty()) files.push_back(GetLocalizationPackName(language));
  for (const ScalePack& pack : kScalePacks) {
    if (scale_ids.contains(pack.scale_id)) files.push_back(pack.file_name);
  }
  return files;
}

std::vector<std::string> GetMissingDownloadableResources(const base::FilePath& folder) {
  std::vector<std::string> missing;
  for (const DownloadableResource& resource : GetDownloadableResources()) {
    if (!base::PathExists(folder.Append(ResourceRelativePath(resource))))
      missing.push_back(resource.path);
  }
  return missing;
}

}  // namespace installer
