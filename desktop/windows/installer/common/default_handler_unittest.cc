#include "desktop/windows/installer/common/default_handler.h"

#include "base/win/scoped_com_initializer.h"
#include "desktop/windows/installer/common/fake_association_registration.h"
#include "desktop/windows/installer/service/test_com_object.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

constexpr int kInternalRegistrationBuild = 17035;
constexpr int kLaterBuild = 17134;

class DefaultHandlerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(com_.Succeeded()); }

  base::win::ScopedCOMInitializer com_;
  FakeAssociationRegistration registration_;
};

TEST_F(DefaultHandlerTest, EarlierBuildsUseTheInternalRegistrationEvenForExtensions) {
  test::ScopedClassRegistration registered(kApplicationAssociationRegistrationClass,
                                           &registration_);
  ASSERT_TRUE(registered.Succeeded());
  EXPECT_FALSE(IsDefaultHandlerApiAvailable(kInternalRegistrationBuild));
  EXPECT_FALSE(
      SetDefaultHandler(kInternalRegistrationBuild, L"Tarna Steady", L"TarnaSteady", L"http"));

  registration_.has_internal_registration = true;
  EXPECT_TRUE(IsDefaultHandlerApiAvailable(kInternalRegistrationBuild));
  EXPECT_TRUE(
      SetDefaultHandler(kInternalRegistrationBuild, L"Tarna Steady", L"TarnaSteady", L"http"));
  EXPECT_TRUE(
      SetDefaultHandler(kInternalRegistrationBuild, L"Tarna Steady", L"TarnaSteady", L".htm"));
  registration_.set_result = E_ACCESSDENIED;
  EXPECT_FALSE(
      SetDefaultHandler(kInternalRegistrationBuild, L"Tarna Steady", L"TarnaSteady", L".html"));
  EXPECT_EQ(registration_.calls, (std::vector<std::wstring>{L"internal Tarna Steady http 1",
                                                            L"internal Tarna Steady .htm 0",
                                                            L"internal Tarna Steady .html 0"}));
}

TEST_F(DefaultHandlerTest, LaterBuildsSetExtensionsThroughTheUserAssociationSetter) {
  test::ScopedClassRegistration registered(kApplicationAssociationRegistrationClass,
                                           &registration_);
  ASSERT_TRUE(registered.Succeeded());
  registration_.has_internal_registration = true;
  registration_.has_user_association_setter = true;
  EXPECT_TRUE(SetDefaultHandler(kLaterBuild, L"Tarna Steady", L"TarnaSteady", L".htm"));
  EXPECT_EQ(registration_.calls, std::vector<std::wstring>{L"user TarnaSteady .htm 0"});

  // Protocols go through the shell's handlers, which this system does not
  // enumerate: no handler, no API, whatever the registration object offers.
  if (!::GetProcAddress(::GetModuleHandleW(L"shell32.dll"),
                        "SHAssocEnumHandlersForProtocolByApplication")) {
    EXPECT_FALSE(IsDefaultHandlerApiAvailable(kLaterBuild));
    EXPECT_FALSE(SetDefaultHandler(kLaterBuild, L"Tarna Steady", L"TarnaSteady", L"http"));
    EXPECT_EQ(registration_.calls.size(), 1u);
  }
}

TEST_F(DefaultHandlerTest, SettingsPageOpensAtTheAssociationsEntry) {
  FakeActivationManager activation;
  test::ScopedClassRegistration registered(kApplicationActivationManagerClass, &activation);
  ASSERT_TRUE(registered.Succeeded());
  EXPECT_TRUE(ShowDefaultAppsSettings(L"HTTP"));
  EXPECT_TRUE(ShowDefaultAppsSettings(L"mailto"));
  EXPECT_TRUE(ShowDefaultAppsSettings(L".htm"));
  const std::wstring app =
      L"windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows.immersivecontrolpanel ";
  const std::wstring page = app + L"page=SettingsPageAppsDefaults";
  EXPECT_EQ(
      activation.activations,
      (std::vector<std::wstring>{page, page + L"&target=SystemSettings_DefaultApps_Browser", page,
                                 page + L"&target=SystemSettings_DefaultApps_Email", page,
                                 page + L"&target=SettingsPageAppsDefaultsProtocolView"}));
}

}  // namespace
}  // namespace installer
