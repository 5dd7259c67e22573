#include "desktop/common/branding/branding_config.h"

#include <gtest/gtest.h>

#include "desktop/common/branding/build_info.h"
#include "desktop/common/branding/streams.h"

namespace branding {
namespace {

TEST(BrandingConfigTest, ReadsKeysOfTheirOwnTypeOnly) {
  const BrandingConfig config(R"({
    "company_name": "Acme Ltd", "product_name": "Roadrunner", "major_delta": 3,
    "schedule_autoupdate_task": true, "white_labeled": "yes", "file_name_base": 7,
    "scheduled_autoupdate_delay_min": 2.5,
    "urls": {"help": "https://help.acme.example/?p=", "deep": {"er": "x"}}})");
  EXPECT_EQ("Acme Ltd", config.GetCompanyName());
  EXPECT_EQ("Roadrunner", config.GetProductName());
  EXPECT_EQ(3, config.GetMajorDelta());
  EXPECT_TRUE(config.ShouldScheduleAutoupdateTask());
  // Wrong types read as missing.
  EXPECT_FALSE(config.IsWhiteLabeled());
  EXPECT_EQ("", config.GetFileNameBase());
  EXPECT_EQ(0, config.GetScheduledAutoupdateDelayMin());
  EXPECT_EQ("https://help.acme.example/?p=", config.GetUrl("help"));
  EXPECT_EQ("x", config.GetUrl("deep.er"));
  EXPECT_EQ("", config.GetUrl("homepage"));
  EXPECT_EQ("", config.GetUrl("deep"));
}

TEST(BrandingConfigTest, UnusableDocumentsGiveDefaults) {
  for (const char* document : {"", "not json", "[1, 2]", "\"Tarna\"", "{\"product_name\": "}) {
    const BrandingConfig config(document);
    EXPECT_EQ("", config.GetProductName()) << document;
    EXPECT_EQ("", config.GetUserAgentName()) << document;
    EXPECT_EQ(0, config.GetMajorDelta()) << document;
    EXPECT_FALSE(config.UseChromiumMajorForMinor()) << document;
    EXPECT_EQ("51.0.2830.34", GetProductVersion(config)) << document;
  }
}

TEST(BrandingConfigTest, VersionArithmetic) {
  struct {
    const char* document;
    const char* version;
  } const kCases[] = {
      {R"({"major_delta": 2, "use_chromium_major_for_minor": true})", "53.64.2830.34"},
      {R"({"major_delta": 2})", "53.0.2830.34"},
      {R"({"use_chromium_major_for_minor": true})", "51.64.2830.34"},
      {R"({"major_delta": -1, "use_chromium_major_for_minor": false})", "50.0.2830.34"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.version, GetProductVersion(BrandingConfig(c.document)));
  EXPECT_EQ("2830.34", GetInternalVersion());
  EXPECT_EQ("2830.34", GetBuildInfo().GetBuildVersion());
  EXPECT_EQ("Steady", GetBuildInfo().GetStream());
}

TEST(BrandingConfigTest, StreamNames) {
  EXPECT_EQ(4, GetChannel());
  EXPECT_EQ("Steady", GetStreamName());
  EXPECT_EQ("Steady", GetCurrentStreamName());
  EXPECT_EQ("Vesper", GetStreamNameByNumber(1));
  EXPECT_EQ("Crafter", GetStreamNameByNumber(2));
  EXPECT_EQ("Ahead", GetStreamNameByNumber(3));
  EXPECT_EQ("Steady", GetStreamNameByNumber(0));
  EXPECT_EQ("Steady", GetStreamNameByNumber(5));
}

// The test executable carries no branding resource, and neither does the
// module this code is linked into: the installer must still start.
TEST(BrandingConfigTest, ProcessReadsTheBrandingOfItsMainModule) {
  // The test executable carries the sample branding, as a host does.
  EXPECT_NE("", LoadBrandingText());
  EXPECT_EQ("Tarna", GetProductName());
  EXPECT_EQ("TarnaSteady", GetProgId());
  EXPECT_EQ("51.0.2830.34", GetFullVersion());
}

TEST(BrandingConfigTest, MissingDocumentGivesDefaults) {
  const BrandingConfig config("");
  EXPECT_EQ("", config.GetProductName());
  EXPECT_EQ(0, config.GetMajorDelta());
  EXPECT_FALSE(config.ShouldScheduleAutoupdateTask());
  EXPECT_EQ("51.0.2830.34", GetProductVersion(config));
}

}  // namespace
}  // namespace branding
