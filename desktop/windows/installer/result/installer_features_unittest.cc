/*
 * Pins the stream table, the defaults computed from it and the effect of command-line switches.
 * Most tests pass explicit stream masks, so the result does not depend on the branding of the test
 * process. Where switches matter, the order is to register the features on a local registry, then
 * initialize it with a reader over a parsed command line, then query it.
 */
#include "desktop/windows/installer/result/installer_features.h"

#include <gtest/gtest.h>

#include "base/command_line.h"
#include "base/features/command_line_feature_reader.h"
#include "base/features/feature_registry.h"

namespace installer {
namespace {

constexpr FeatureMasks kShippedStream = {0x4, 0x4};

TEST(InstallerFeaturesTest, StreamMaskRows) {
  // Row indices follow the table: streams 1 to 4 of TRN are rows 0 to 3, and those of KVQ are rows
  // 4 to 7. Reordering the table breaks these checks.
  EXPECT_EQ(0, FindStreamFeatureMasksRow("TRN", 1));
  EXPECT_EQ(3, FindStreamFeatureMasksRow("TRN", 4));
  EXPECT_EQ(7, FindStreamFeatureMasksRow("KVQ", 4));
  // Names are compared with case, and a stream number outside the table has no row even for a
  // known product.
  EXPECT_EQ(-1, FindStreamFeatureMasksRow("trn", 4));
  EXPECT_EQ(-1, FindStreamFeatureMasksRow("TRN", 5));
  EXPECT_EQ(-1, FindStreamFeatureMasksRow("", 4));
  EXPECT_EQ(kShippedStream, GetStreamFeatureMasks("TRN", 4));
  EXPECT_EQ((FeatureMasks{0x6, 0x6}), GetStreamFeatureMasks("TRN", 2));
  // A missing row yields zero masks rather than an error.
  EXPECT_EQ(FeatureMasks(), GetStreamFeatureMasks("", 4));
}

// The shipped product is TRN on stream 4. Its mask 0x4 shares a bit with the
// 0x7 of the pref-default-overrides and x64-download rows, so both are on.
TEST(InstallerFeaturesTest, ShippedDefaults) {
  struct {
    const char* name;
    bool enabled_by_default;
    bool overridable;
  } const kExpected[] = {
      {kFeatureExperimentTest, false, true},
      {kFeatureUseMinimalPackage, false, true},
      {kFeaturePrefDefaultOverridesSupport, true, true},
      {kFeatureHideFromProgramsAndFeatures, false, false},
      {kFeatureSupportX64Download, true, true},
      {kFeatureHandleProprietaryUris, true, true},
  };
  // Comparing the sizes first keeps the index below within both tables, and makes a newly added
  // feature fail here until its expected defaults are listed.
  ASSERT_EQ(std::size(kExpected), GetInstallerFeatures().size());
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    const FeatureDefinition& definition = GetInstallerFeatures()[i];
    EXPECT_STREQ(kExpected[i].name, definition.name);
    EXPECT_EQ(kExpected[i].enabled_by_default,
              IsFeatureEnabledByDefault(definition, kShippedStream))
        << definition.name;
    EXPECT_EQ(kExpected[i].overridable, IsFeatureOverridableInStream(definition, kShippedStream))
        << definition.name;
  }

  // The same defaults must come out of the registry, which shows that registration passes on the
  // computed values.
  base::FeatureRegistry registry;
  RegisterInstallerFeatures(&registry, kShippedStream);
  for (const auto& expected : kExpected)
    EXPECT_EQ(expected.enabled_by_default, registry.IsEnabled(expected.name)) << expected.name;
}

TEST(InstallerFeaturesTest, SwitchesOverrideOnlyWhereTheStreamAllows) {
  base::FeatureRegistry registry;
  RegisterInstallerFeatures(&registry, kShippedStream);
  // The switches cover three cases: turning off what is on, turning on what may not be overridden,
  // and a switch without a value.
  base::CommandLine command_line = base::CommandLine::FromString(
      L"setup.exe --with-feature:installer-support-x64-download=off"
      L" --with-feature:installer-hide-from-program-and-features=on"
      L" --with-feature:installer-handle-proprietary-uris=off"
      L" --with-feature:installer-experiment-test");
  base::CommandLineFeatureReader reader(command_line);
  registry.Initialize(&reader);
  EXPECT_FALSE(registry.IsEnabled(kFeatureSupportX64Download));
  // Its overridable mask is zero, so the switch is ignored and the default, off for 0x4, remains.
  EXPECT_FALSE(registry.IsEnabled(kFeatureHideFromProgramsAndFeatures));
  // On by default, but its overridable mask 0x7 shares 0x4 with the stream, so the switch wins.
  EXPECT_FALSE(registry.IsEnabled(kFeatureHandleProprietaryUris));
  // Off by default; a switch that names no value turns it on.
  EXPECT_TRUE(registry.IsEnabled(kFeatureExperimentTest));
  // No switch names this one, so it keeps its default.
  EXPECT_TRUE(registry.IsEnabled(kFeaturePrefDefaultOverridesSupport));
}

// The test process carries no branding, so its user-agent name matches no
// row: nothing is on by default and nothing may be overridden.
TEST(InstallerFeaturesTest, ProductWithoutStreamRowHasEverythingOff) {
  base::FeatureRegistry registry;
  // The empty name gives zero masks, so even a feature whose masks are 0xffff ends up off and
  // locked.
  RegisterInstallerFeatures(&registry, GetStreamFeatureMasks("", 4));
  base::CommandLine command_line =
      base::CommandLine::FromString(L"setup.exe --with-feature:installer-experiment-test=on");
  base::CommandLineFeatureReader reader(command_line);
  registry.Initialize(&reader);
  // The loop includes the experiment feature, whose switch asks for on and must have no effect
  // here.
  for (const FeatureDefinition& definition : GetInstallerFeatures())
    EXPECT_FALSE(registry.IsEnabled(definition.name)) << definition.name;
}

// The browser's features are looked up by their exact name, and the
// installer, declaring none of them, never has one on.
TEST(InstallerFeaturesTest, BrowserFeaturesAreKnownButNeverOnInTheInstaller) {
  const FeatureDefinition* found = FindBrowserFeature(kBrowserFeatureKeepCustomPartnerContent);
  ASSERT_TRUE(found);
  EXPECT_STREQ(kBrowserFeatureKeepCustomPartnerContent, found->name);
  // The lookup is case-sensitive, and it does not search the installer's own table either, as the
  // next check shows.
  EXPECT_FALSE(FindBrowserFeature("Keep-Custom-Partner-Content-File-In-Profile"));
  EXPECT_FALSE(FindBrowserFeature(kFeatureExperimentTest));
  EXPECT_FALSE(FindBrowserFeature(""));

  base::FeatureRegistry registry;
  // Registration covers the installer's table only, so the switch below names a feature this
  // registry was never told about, and it stays off.
  RegisterInstallerFeatures(&registry, GetStreamFeatureMasks("TRN", 4));
  base::CommandLine command_line = base::CommandLine::FromString(
      L"setup.exe --with-feature:keep-custom-partner-content-file-in-profile=on");
  base::CommandLineFeatureReader reader(command_line);
  registry.Initialize(&reader);
  EXPECT_FALSE(registry.IsEnabled(kBrowserFeatureKeepCustomPartnerContent));
}

}  // namespace
}  // namespace installer
