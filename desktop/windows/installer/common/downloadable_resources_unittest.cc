#include "desktop/windows/installer/common/downloadable_resources.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "desktop/windows/installer/utils/display_utils.h"
#include "desktop/windows/l10n_handler/resource_l10n_handler.h"

namespace installer {
namespace {

TEST(DownloadableResourcesTest, TableListsEveryPackFollowedByItsInfoFile) {
  auto table = GetDownloadableResources();
  ASSERT_EQ(table.size(), 100u);
  EXPECT_STREQ(table[0].path, "tarna_100_percent.pak");
  EXPECT_STREQ(table[2].path, "localization/be.pak");
  EXPECT_STREQ(table[99].path, "tarna_250_percent.pak.info");
  for (size_t i = 0; i < table.size(); i += 2)
    EXPECT_EQ(std::string(table[i].path) + ".info", table[i + 1].path);
  for (const DownloadableResource& row : table)
    EXPECT_EQ(std::string(row.sha1_base64).size(), 28u) << row.path;
}

TEST(DownloadableResourcesTest, MissingResourcesAreThoseTheFolderLacks) {
  base::ScopedTempDir folder;
  ASSERT_TRUE(folder.CreateUniqueTempDir());
  EXPECT_EQ(GetMissingDownloadableResources(folder.GetPath()).size(), 100u);
  for (const DownloadableResource& row : GetDownloadableResources()) {
    base::FilePath file = folder.GetPath().Append(ResourceRelativePath(row));
    ASSERT_TRUE(base::CreateDirectory(file.DirName()));
    ASSERT_TRUE(base::WriteFile(file, "pack"));
  }
  EXPECT_TRUE(GetMissingDownloadableResources(folder.GetPath()).empty());
  ASSERT_TRUE(base::DeleteFile(folder.GetPath().Append(L"localization\\de.pak")));
  EXPECT_EQ(GetMissingDownloadableResources(folder.GetPath()),
            std::vector<std::string>{"localization/de.pak"});
}

TEST(DownloadableResourcesTest, RequiredFilesFollowLanguageAndScales) {
  EXPECT_EQ(GetRequiredResourceFiles(L"de", ToScaleIds({1.5f})),
            (std::vector<std::string>{"localization/de.pak", "tarna_150_percent.pak"}));
  EXPECT_EQ(GetRequiredResourceFiles(L"", ToScaleIds({1.1f, 2.5f, 1.25f})),
            (std::vector<std::string>{"tarna_125_percent.pak", "tarna_250_percent.pak"}));
  // Halfway between two scales, the smaller one is taken.
  EXPECT_EQ(ToScaleIds({1.375f}), std::set<int>{kScaleId125});
  EXPECT_EQ(ToScaleIds({1.1f}), std::set<int>{kScaleId100});
  EXPECT_FALSE(GetMonitorScaleIds().empty());
}

TEST(DownloadableResourcesTest, LanguageTagsNameThePacksAsTheTableSpellsThem) {
  const struct {
    const wchar_t* language;
    const char* pack;
  } kCases[] = {
      {L"en", "localization/en-US.pak"},
      {L"EN", "localization/en-US.pak"},
      {L"pt-br", "localization/pt-BR.pak"},
      {L"pt-PT", "localization/pt-PT.pak"},
      {L"zh-tw", "localization/zh-TW.pak"},
      {L"es-419", "localization/es-419.pak"},
      {L"en-gb", "localization/en-GB.pak"},
      {L"fr-ca", "localization/fr-CA.pak"},
      {L"de", "localization/de.pak"},
      {L"no", "localization/nb.pak"},
      {L"tl", "localization/fil.pak"},
      {L"fil", "localization/fil.pak"},
      // No pack of its own: the name asks for one that no service offers.
      {L"he", "localization/he.pak"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(GetLocalizationPackName(c.language), c.pack) << c.language;
    const std::vector<std::string> required = GetRequiredResourceFiles(c.language, {});
    EXPECT_EQ(required, std::vector<std::string>{c.pack}) << c.language;
  }
  // Every language the installer offers has its pack in the table.
  for (const std::wstring& offered : l10n::ResourceL10nHandler().GetAvailableLanguages()) {
    const std::string pack = GetLocalizationPackName(offered);
    EXPECT_TRUE(std::any_of(GetDownloadableResources().begin(), GetDownloadableResources().end(),
                            [&pack](const DownloadableResource& row) { return pack == row.path; }))
        << offered;
  }
}

}  // namespace
}  // namespace installer
