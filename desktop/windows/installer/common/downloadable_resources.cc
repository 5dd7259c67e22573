#include "desktop/windows/installer/common/downloadable_resources.h"

#include "base/files/file_util.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"

namespace installer {
namespace {

// Made at build time from the resource packs that the full package ships.
#include "desktop/windows/installer/common/downloadable_resource_rows.inc"

struct ScalePack {
  int scale_id;
  const char* file_name;
};

// Installer language tags whose browser pack goes by another name. The
// installer's English is American English.
struct LanguageAlias {
  const char* tag;
  const char* pack_locale;
};

constexpr LanguageAlias kLanguageAliases[] = {
    {"en", "en-US"},
    {"no", "nb"},
    {"tl", "fil"},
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
  std::string locale = base::WideToUTF8(language);
  for (const LanguageAlias& alias : kLanguageAliases) {
    if (base::EqualsCaseInsensitiveASCII(locale, alias.tag)) {
      locale = alias.pack_locale;
      break;
    }
  }
  const std::string wanted = kLocalizationFolder + locale + kPackExtension;
  // The service offers packs by their names in this table, which are
  // compared exactly; language tags are not ("pt-br" is pt-BR).
  for (const DownloadableResource& resource : GetDownloadableResources()) {
    if (base::EqualsCaseInsensitiveASCII(wanted, resource.path)) return resource.path;
  }
  return wanted;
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
