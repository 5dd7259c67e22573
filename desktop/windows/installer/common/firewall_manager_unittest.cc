#include "desktop/windows/installer/common/firewall_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/win/scoped_com_initializer.h"
#include "desktop/windows/installer/common/product_distribution.h"
#include "desktop/windows/installer/service/test_com_object.h"

namespace installer {
namespace {

using base::win::ComPtr;
using test::ComObject;
using test::Make;

// Stand-ins for the firewall's policy, rule collection and rules, since the
// systems the tests run on cannot enumerate rules. The collection removes
// every rule of a name, so removing by a name that is not unique shows.

constexpr CLSID kPolicyClassId = {
    0xe2b3c97f, 0x6ae1, 0x41ac, {0x81, 0x7a, 0xf6, 0xf9, 0x21, 0x66, 0xd7, 0xdd}};
constexpr CLSID kRuleClassId = {
    0x2c5bc43e, 0x3369, 0x4c33, {0xab, 0x0c, 0xbe, 0x94, 0x69, 0x67, 0x7a, 0xf4}};

std::wstring Text(BSTR text) { return text ? std::wstring(text, ::SysStringLen(text)) : L""; }

HRESULT CopyOut(const std::wstring& text, BSTR* out) {
  *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return S_OK;
}

#define RULE_TEXT(Property, field)                                                                 \
  HRESULT STDMETHODCALLTYPE get_##Property(BSTR* value) override { return CopyOut(field, value); } \
  HRESULT STDMETHODCALLTYPE put_##Property(BSTR value) override {                                  \
    field = Text(value);                                                                           \
    return S_OK;                                                                                   \
  }
#define RULE_VALUE(Property, Type, field)                          \
  HRESULT STDMETHODCALLTYPE get_##Property(Type* value) override { \
    *value = field;                                                \
    return S_OK;                                                   \
  }                                                                \
  HRESULT STDMETHODCALLTYPE put_##Property(Type value) override {  \
    field = value;                                                 \
    return S_OK;                                                   \
  }

class Rule : public ComObject<INetFwRule> {
 public:
  RULE_TEXT(Name, name)
  RULE_TEXT(Description, description)
  RULE_TEXT(ApplicationName, application)
  COM_NOT_USED(get_ServiceName, BSTR*)
  COM_NOT_USED(put_ServiceName, BSTR)
  RULE_VALUE(Protocol, LONG, protocol)
  RULE_TEXT(LocalPorts, local_ports)
  COM_NOT_USED(get_RemotePorts, BSTR*)
  COM_NOT_USED(put_RemotePorts, BSTR)
  COM_NOT_USED(get_LocalAddresses, BSTR*)
  COM_NOT_USED(put_LocalAddresses, BSTR)
  COM_NOT_USED(get_RemoteAddresses, BSTR*)
  COM_NOT_USED(put_RemoteAddresses, BSTR)
  COM_NOT_USED(get_IcmpTypesAndCodes, BSTR*)
  COM_NOT_USED(put_IcmpTypesAndCodes, BSTR)
  RULE_VALUE(Direction, NET_FW_RULE_DIRECTION, direction)
  COM_NOT_USED(get_Interfaces, VARIANT*)
  COM_NOT_USED(put_Interfaces, VARIANT)
  COM_NOT_USED(get_InterfaceTypes, BSTR*)
  COM_NOT_USED(put_InterfaceTypes, BSTR)
  RULE_VALUE(Enabled, VARIANT_BOOL, enabled)
  RULE_TEXT(Grouping, grouping)
  RULE_VALUE(Profiles, LONG, profiles)
  COM_NOT_USED(get_EdgeTraversal, VARIANT_BOOL*)
  COM_NOT_USED(put_EdgeTraversal, VARIANT_BOOL)
  RULE_VALUE(Action, NET_FW_ACTION, action)

  std::wstring name;
  std::wstring description;
  std::wstring application;
  LONG protocol = 0;
  std::wstring local_ports;
  NET_FW_RULE_DIRECTION direction = NET_FW_RULE_DIR_OUT;
  VARIANT_BOOL enabled = VARIANT_FALSE;
  std::wstring grouping;
  LONG profiles = 0;
  NET_FW_ACTION action = NET_FW_ACTION_BLOCK;
};

// Hands out a snapshot of the rules, one VT_DISPATCH at a time.
class RuleEnumerator : public ComObject<IEnumVARIANT> {
 public:
  explicit RuleEnumerator(std::vector<ComPtr<Rule>> rules) : rules_(std::move(rules)) {}

  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    ULONG done = 0;
    for (; done < count && next_ < rules_.size(); ++done, ++next_) {
      ::VariantInit(&items[done]);
      items[done].vt = VT_DISPATCH;
      rules_[next_]->QueryInterface(IID_PPV_ARGS(&items[done].pdispVal));
    }
    if (fetched) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  COM_NOT_USED(Skip, ULONG)
  COM_NOT_USED(Reset)
  COM_NOT_USED(Clone, IEnumVARIANT**)

 private:
  bool Answers(REFIID iid) const override { return iid == __uuidof(IEnumVARIANT); }

  std::vector<ComPtr<Rule>> rules_;
  size_t next_ = 0;
};

class Rules : public ComObject<INetFwRules> {
 public:
  HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
    *count = static_cast<LONG>(items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Add(INetFwRule* rule) override {
    // Only rules this stand-in made can be added to it.
    items.push_back(static_cast<Rule*>(rule));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Remove(BSTR name) override {
    std::erase_if(items, [&](const ComPtr<Rule>& rule) { return rule->name == Text(name); });
    return S_OK;
  }
  COM_NOT_USED(Item, BSTR, INetFwRule**)
  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** enumerator) override {
    return Make<RuleEnumerator>(items)->QueryInterface(IID_PPV_ARGS(enumerator));
  }

  std::vector<ComPtr<Rule>> items;
};

class Policy : public ComObject<INetFwPolicy2> {
 public:
  explicit Policy(ComPtr<Rules> rules) : rules_(std::move(rules)) {}

  HRESULT STDMETHODCALLTYPE get_CurrentProfileTypes(LONG* profiles) override {
    *profiles = current_profiles;
    return current_profiles_result;
  }
  HRESULT STDMETHODCALLTYPE get_FirewallEnabled(NET_FW_PROFILE_TYPE2 profile,
                                                VARIANT_BOOL* enabled) override {
    auto found = enabled_profiles.find(profile);
    if (found == enabled_profiles.end()) return E_FAIL;
    *enabled = found->second;
    return S_OK;
  }
  COM_NOT_USED(put_FirewallEnabled, NET_FW_PROFILE_TYPE2, VARIANT_BOOL)
  COM_NOT_USED(get_ExcludedInterfaces, NET_FW_PROFILE_TYPE2, VARIANT*)
  COM_NOT_USED(put_ExcludedInterfaces, NET_FW_PROFILE_TYPE2, VARIANT)
  COM_NOT_USED(get_BlockAllInboundTraffic, NET_FW_PROFILE_TYPE2, VARIANT_BOOL*)
  COM_NOT_USED(put_BlockAllInboundTraffic, NET_FW_PROFILE_TYPE2, VARIANT_BOOL)
  COM_NOT_USED(get_NotificationsDisabled, NET_FW_PROFILE_TYPE2, VARIANT_BOOL*)
  COM_NOT_USED(put_NotificationsDisabled, NET_FW_PROFILE_TYPE2, VARIANT_BOOL)
  COM_NOT_USED(get_UnicastResponsesToMulticastBroadcastDisabled, NET_FW_PROFILE_TYPE2,
               VARIANT_BOOL*)
  COM_NOT_USED(put_UnicastResponsesToMulticastBroadcastDisabled, NET_FW_PROFILE_TYPE2, VARIANT_BOOL)
  HRESULT STDMETHODCALLTYPE get_Rules(INetFwRules** rules) override {
    if (!rules_) return E_ACCESSDENIED;
    return rules_->QueryInterface(IID_PPV_ARGS(rules));
  }
  COM_NOT_USED(get_ServiceRestriction, INetFwServiceRestriction**)
  COM_NOT_USED(EnableRuleGroup, LONG, BSTR, VARIANT_BOOL)
  COM_NOT_USED(IsRuleGroupEnabled, LONG, BSTR, VARIANT_BOOL*)
  COM_NOT_USED(RestoreLocalFirewallDefaults)
  COM_NOT_USED(get_DefaultInboundAction, NET_FW_PROFILE_TYPE2, NET_FW_ACTION*)
  COM_NOT_USED(put_DefaultInboundAction, NET_FW_PROFILE_TYPE2, NET_FW_ACTION)
  COM_NOT_USED(get_DefaultOutboundAction, NET_FW_PROFILE_TYPE2, NET_FW_ACTION*)
  COM_NOT_USED(put_DefaultOutboundAction, NET_FW_PROFILE_TYPE2, NET_FW_ACTION)
  COM_NOT_USED(get_IsRuleGroupCurrentlyEnabled, BSTR, VARIANT_BOOL*)
  COM_NOT_USED(get_LocalPolicyModifyState, NET_FW_MODIFY_STATE*)

  LONG current_profiles = NET_FW_PROFILE2_PRIVATE;
  HRESULT current_profiles_result = S_OK;
  std::map<NET_FW_PROFILE_TYPE2, VARIANT_BOOL> enabled_profiles = {
      {NET_FW_PROFILE2_PRIVATE, VARIANT_TRUE}};

 private:
  ComPtr<Rules> rules_;
};

constexpr wchar_t kBrowserExe[] = L"C:\\Program Files\\Tarna\\tarna.exe";
constexpr wchar_t kMdnsRuleName[] = L"Tarna Internet Browser (mDNS-In)";

class FirewallManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.Succeeded());
    ASSERT_TRUE(policy_registration_.Succeeded());
    ASSERT_TRUE(rule_registration_.Succeeded());
  }

  std::unique_ptr<FirewallManager> CreateManager() {
    return FirewallManager::Create(ProductDistribution::GetDistribution(),
                                   base::FilePath(kBrowserExe));
  }

  ComPtr<Rule> AddRule(const std::wstring& name, const std::wstring& application) {
    ComPtr<Rule> rule = Make<Rule>();
    rule->name = name;
    rule->application = application;
    rules_->items.push_back(rule);
    return rule;
  }

  std::vector<std::wstring> RulesOf(const std::wstring& application) {
    std::vector<std::wstring> names;
    for (const ComPtr<Rule>& rule : rules_->items) {
      if (rule->application == application) names.push_back(rule->name);
    }
    return names;
  }

  base::win::ScopedCOMInitializer com_;
  ComPtr<Rules> rules_ = Make<Rules>();
  ComPtr<Policy> policy_ = Make<Policy>(rules_);
  test::ScopedClassRegistration policy_registration_{
      kPolicyClassId, [this]() -> ComPtr<IUnknown> { return policy_; }};
  test::ScopedClassRegistration rule_registration_{
      kRuleClassId, []() -> ComPtr<IUnknown> { return Make<Rule>(); }};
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
    policy_->current_profiles = c.current_profiles;
    policy_->current_profiles_result = c.current_profiles_result;
    policy_->enabled_profiles = c.enabled_profiles;
    std::unique_ptr<FirewallManager> manager = CreateManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->IsTrafficAllowed(), c.allowed);
  }
}

TEST_F(FirewallManagerTest, NoManagerWithoutTheRules) {
  policy_ = Make<Policy>(nullptr);
  EXPECT_FALSE(CreateManager());
}

}  // namespace
}  // namespace installer
