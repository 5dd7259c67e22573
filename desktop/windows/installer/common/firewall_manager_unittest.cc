#include "desktop/windows/installer/common/firewall_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/win/scoped_com_initializer.h"
#include "desktop/windows/installer/common/fake_firewall.h"
#include "desktop/windows/installer/common/product_distribution.h"

namespace installer {
namespace {

using base::win::ComPtr;
using test::Make;
using test::Policy;
using test::Rule;

constexpr wchar_t kBrowserExe[] = L"C:\\Program Files\\Tarna\\tarna.exe";
constexpr wchar_t kMdnsRuleName[] = L"Tarna Internet Browser (mDNS-In)";

class FirewallManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.Succeeded());
    ASSERT_TRUE(firewall_.Registered());
  }

  std::unique_ptr<FirewallManager> CreateManager() {
    return FirewallManager::Create(ProductDistribution::GetDistribution(),
                                   base::FilePath(kBrowserExe));
  }

  ComPtr<Rule> AddRule(const std::wstring& name, const std::wstring& application) {
    return firewall_.AddRule(name, application);
  }
  std::vector<std::wstring> RulesOf(const std::wstring& application) {
    return firewall_.RulesOf(application);
  }

  base::win::ScopedCOMInitializer com_;
  test::FakeFirewall firewall_;
  test::Rules* const rules_ = firewall_.rules.Get();
};

TEST_F(FirewallManagerTest, MdnsRuleIsReplacedAndOtherProgramsRulesOfTheSameNameStay) {
  AddRule(kMdnsRuleName, L"C:\\Other\\browser.exe");
  std::unique_ptr<FirewallManager> manager = CreateManager();
  ASSERT_TRUE(manager);

  ASSERT_TRUE(manager->AddMdnsRule());
  ASSERT_TRUE(manager->AddMdnsRule());

  EXPECT_EQ(RulesOf(kBrowserExe), std::vector<std::wstring>{kMdnsRuleName});
  EXPECT_EQ(RulesOf(L"C:\\Other\\browser.exe"), std::vector<std::wstring>{kMdnsRuleName});
  const Rule& rule = *rules_->items.back().Get();
  EXPECT_EQ(rule.description, L"Inbound rule to allow mDNS traffic.");
  EXPECT_EQ(rule.protocol, 17);
  EXPECT_EQ(rule.direction, NET_FW_RULE_DIR_IN);
  EXPECT_EQ(rule.enabled, VARIANT_TRUE);
  EXPECT_EQ(rule.local_ports, L"5353");
  EXPECT_EQ(rule.grouping, L"Tarna Internet Browser");
  EXPECT_EQ(rule.profiles, NET_FW_PROFILE2_ALL);
  EXPECT_EQ(rule.action, NET_FW_ACTION_ALLOW);
}

TEST_F(FirewallManagerTest, RemovesEveryRuleOfTheBrowserWhateverItsCaseAndNothingElse) {
  AddRule(L"Tarna TCP", kBrowserExe);
  AddRule(L"Tarna UDP", L"c:\\program files\\tarna\\TARNA.EXE");
  AddRule(L"Tarna TCP", L"C:\\Other\\browser.exe");
  std::unique_ptr<FirewallManager> manager = CreateManager();
  ASSERT_TRUE(manager);

  manager->RemoveAppRules();

  ASSERT_EQ(rules_->items.size(), 1u);
  EXPECT_EQ(rules_->items[0]->application, L"C:\\Other\\browser.exe");
  EXPECT_EQ(rules_->items[0]->name, L"Tarna TCP");
}

TEST_F(FirewallManagerTest, TrafficIsAllowedWithoutFilteringOrWithARule) {
  struct Case {
    const char* what;
    LONG current_profiles;
    HRESULT current_profiles_result;
    std::map<NET_FW_PROFILE_TYPE2, VARIANT_BOOL> enabled_profiles;
    bool has_rule;
    bool allowed;
  };
  const Case cases[] = {
      {"off for every current profile",
       NET_FW_PROFILE2_PRIVATE | NET_FW_PROFILE2_PUBLIC,
       S_OK,
       {{NET_FW_PROFILE2_PRIVATE, VARIANT_FALSE},
        {NET_FW_PROFILE2_PUBLIC, VARIANT_FALSE},
        {NET_FW_PROFILE2_DOMAIN, VARIANT_TRUE}},
       false,
       true},
      {"on for one current profile",
       NET_FW_PROFILE2_PRIVATE | NET_FW_PROFILE2_PUBLIC,
       S_OK,
       {{NET_FW_PROFILE2_PRIVATE, VARIANT_FALSE}, {NET_FW_PROFILE2_PUBLIC, VARIANT_TRUE}},
       false,
       false},
      {"on, with a rule",
       NET_FW_PROFILE2_DOMAIN,
       S_OK,
       {{NET_FW_PROFILE2_DOMAIN, VARIANT_TRUE}},
       true,
       true},
      {"state unreadable counts as on", NET_FW_PROFILE2_DOMAIN, S_OK, {}, false, false},
      {"no current profiles known", 0, E_FAIL, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rules_->items.clear();
    if (c.has_rule) AddRule(L"Tarna TCP", kBrowserExe);
    AddRule(L"Other", L"C:\\Other\\browser.exe");
    firewall_.policy->current_profiles = c.current_profiles;
    firewall_.policy->current_profiles_result = c.current_profiles_result;
    firewall_.policy->enabled_profiles = c.enabled_profiles;
    std::unique_ptr<FirewallManager> manager = CreateManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->IsTrafficAllowed(), c.allowed);
  }
}

TEST_F(FirewallManagerTest, NoManagerWithoutTheRules) {
  firewall_.policy = Make<Policy>(nullptr);
  EXPECT_FALSE(CreateManager());
}

}  // namespace
}  // namespace installer
