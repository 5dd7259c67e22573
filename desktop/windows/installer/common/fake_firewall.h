// Stand-ins for the firewall's policy, rule collection and rules, for tests
// of the code that adds and removes the browser's rules; registered in the
// test thread's apartment by a FakeFirewall, which the test keeps for its
// duration. Lives on the test's COM thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_COMMON_FAKE_FIREWALL_H_
#define DESKTOP_WINDOWS_INSTALLER_COMMON_FAKE_FIREWALL_H_

#include <windows.h>

#include <netfw.h>

#include <map>
#include <string>
#include <vector>

#include "base/win/scoped_com_initializer.h"
#include "desktop/windows/installer/service/test_com_object.h"

namespace installer {
namespace test {

using base::win::ComPtr;

// The systems the tests run on cannot enumerate rules. The collection removes
// every rule of a name, so removing by a name that is not unique shows.

inline constexpr CLSID kPolicyClassId = {
    0xe2b3c97f, 0x6ae1, 0x41ac, {0x81, 0x7a, 0xf6, 0xf9, 0x21, 0x66, 0xd7, 0xdd}};
inline constexpr CLSID kRuleClassId = {
    0x2c5bc43e, 0x3369, 0x4c33, {0xab, 0x0c, 0xbe, 0x94, 0x69, 0x67, 0x7a, 0xf4}};

#define RULE_TEXT(Property, field)                                                                 \
  HRESULT STDMETHODCALLTYPE get_##Property(BSTR* value) override { return CopyOut(field, value); } \
  COM_RECORDS(put_##Property, BSTR, field)
#define RULE_VALUE(Property, Type, field)                          \
  HRESULT STDMETHODCALLTYPE get_##Property(Type* value) override { \
    *value = field;                                                \
    return S_OK;                                                   \
  }                                                                \
  COM_RECORDS(put_##Property, Type, field)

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

// The stand-in policy with its rules, registered for as long as it lives.
class FakeFirewall {
 public:
  bool Registered() const {
    return policy_registration_.Succeeded() && rule_registration_.Succeeded();
  }

  ComPtr<Rule> AddRule(const std::wstring& name, const std::wstring& application) {
    ComPtr<Rule> rule = Make<Rule>();
    rule->name = name;
    rule->application = application;
    rules->items.push_back(rule);
    return rule;
  }

  std::vector<std::wstring> RulesOf(const std::wstring& application) const {
    std::vector<std::wstring> names;
    for (const ComPtr<Rule>& rule : rules->items) {
      if (rule->application == application) names.push_back(rule->name);
    }
    return names;
  }

  ComPtr<Rules> rules = Make<Rules>();
  ComPtr<Policy> policy = Make<Policy>(rules);

 private:
  ScopedClassRegistration policy_registration_{kPolicyClassId,
                                               [this]() -> ComPtr<IUnknown> { return policy; }};
  ScopedClassRegistration rule_registration_{kRuleClassId,
                                             []() -> ComPtr<IUnknown> { return Make<Rule>(); }};
};

}  // namespace test
}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_COMMON_FAKE_FIREWALL_H_
