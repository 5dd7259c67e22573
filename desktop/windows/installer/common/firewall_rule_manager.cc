#include "desktop/windows/installer/common/firewall_rule_manager.h"

#include "base/guid.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "base/win/scoped_variant.h"

namespace installer {

namespace {

using base::win::ComPtr;
using base::win::MakeBstr;

constexpr CLSID kFirewallPolicyClassId = {
    0xe2b3c97f, 0x6ae1, 0x41ac, {0x81, 0x7a, 0xf6, 0xf9, 0x21, 0x66, 0xd7, 0xdd}};
constexpr CLSID kFirewallRuleClassId = {
    0x2c5bc43e, 0x3369, 0x4c33, {0xab, 0x0c, 0xbe, 0x94, 0x69, 0x67, 0x7a, 0xf4}};

// The order in which the current profiles are asked.
constexpr NET_FW_PROFILE_TYPE2 kProfiles[] = {
    NET_FW_PROFILE2_PUBLIC,
    NET_FW_PROFILE2_PRIVATE,
    NET_FW_PROFILE2_DOMAIN,
};

}  // namespace

FirewallRuleManager::FirewallRuleManager() = default;
FirewallRuleManager::~FirewallRuleManager() = default;

bool FirewallRuleManager::Init(const std::wstring& app_name, const base::FilePath& app_path) {
  rules_.Reset();
  policy_.Reset();
  if (FAILED(::CoCreateInstance(kFirewallPolicyClassId, nullptr, CLSCTX_ALL,
                                IID_PPV_ARGS(&policy_))) ||
      FAILED(policy_->get_Rules(&rules_))) {
    rules_.Reset();
    policy_.Reset();
    return false;
  }
  app_name_ = app_name;
  app_path_ = app_path;
  return true;
}

bool FirewallRuleManager::IsFirewallEnabled() {
  LONG current_profiles = 0;
  if (FAILED(policy_->get_CurrentProfileTypes(&current_profiles))) return false;
  for (NET_FW_PROFILE_TYPE2 profile : kProfiles) {
    if (!(current_profiles & profile)) continue;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (FAILED(policy_->get_FirewallEnabled(profile, &enabled)) || enabled == VARIANT_TRUE)
      return true;
  }
  return false;
}

bool FirewallRuleManager::HasAnyRule() { return !GetAppRules().empty(); }

bool FirewallRuleManager::AddUdpRule(const std::wstring& name, const std::wstring& description,
                                     unsigned port) {
  ComPtr<INetFwRule> rule = CreateUdpRule(name, description, port);
  return rule && SUCCEEDED(rules_->Add(rule.Get()));
}

void FirewallRuleManager::DeleteRuleByName(const std::wstring& name) {
  for (const ComPtr<INetFwRule>& rule : GetAppRules()) {
    base::win::ScopedBstr rule_name;
    if (SUCCEEDED(rule->get_Name(rule_name.Receive())) && rule_name.is_valid() &&
        name == rule_name.get())
      DeleteRule(rule.Get());
  }
}

void FirewallRuleManager::DeleteAllRules() {
  for (const ComPtr<INetFwRule>& rule : GetAppRules()) DeleteRule(rule.Get());
}

std::vector<ComPtr<INetFwRule>> FirewallRuleManager::GetAppRules() {
  std::vector<ComPtr<INetFwRule>> app_rules;
  ComPtr<IUnknown> enumerator_object;
  ComPtr<IEnumVARIANT> enumerator;
  if (FAILED(rules_->get__NewEnum(&enumerator_object)) || FAILED(enumerator_object.As(&enumerator)))
    return app_rules;
  for (;;) {
    base::win::ScopedVariant item;
    ULONG fetched = 0;
    if (enumerator->Next(1, item.Receive(), &fetched) != S_OK || fetched == 0) break;
    ComPtr<INetFwRule> rule;
    base::win::ScopedBstr application;
    if (item.type() != VT_DISPATCH || !item.get().pdispVal ||
        FAILED(item.get().pdispVal->QueryInterface(IID_PPV_ARGS(&rule))) ||
        FAILED(rule->get_ApplicationName(application.Receive())) || !application.is_valid())
      continue;
    if (base::FilePath::CompareEqualIgnoreCase(application.get(), app_path_.value()))
      app_rules.push_back(rule);
  }
  return app_rules;
}

// The collection removes by name, and names are not unique: another
// program's rule may carry the same one. A fresh unique name makes the
// removal take exactly this rule.
void FirewallRuleManager::DeleteRule(INetFwRule* rule) {
  const std::wstring unique_name = base::UTF8ToWide(base::GenerateGUID());
  if (SUCCEEDED(rule->put_Name(MakeBstr(unique_name).get())))
    rules_->Remove(MakeBstr(unique_name).get());
}

ComPtr<INetFwRule> FirewallRuleManager::CreateUdpRule(const std::wstring& name,
                                                      const std::wstring& description,
                                                      unsigned port) {
  ComPtr<INetFwRule> rule;
  if (FAILED(::CoCreateInstance(kFirewallRuleClassId, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&rule))) ||
      FAILED(rule->put_Name(MakeBstr(name).get())) ||
      FAILED(rule->put_Description(MakeBstr(description).get())) ||
      FAILED(rule->put_ApplicationName(MakeBstr(app_path_.value()).get())) ||
      FAILED(rule->put_Protocol(NET_FW_IP_PROTOCOL_UDP)) ||
      FAILED(rule->put_Direction(NET_FW_RULE_DIR_IN)) || FAILED(rule->put_Enabled(VARIANT_TRUE)) ||
      FAILED(rule->put_LocalPorts(MakeBstr(base::StringPrintf(L"%u", port)).get())) ||
      FAILED(rule->put_Grouping(MakeBstr(app_name_).get())) ||
      FAILED(rule->put_Profiles(NET_FW_PROFILE2_ALL)) ||
      FAILED(rule->put_Action(NET_FW_ACTION_ALLOW)))
    return nullptr;
  return rule;
}

}  // namespace installer
