#include "desktop/windows/installer/common/firewall_manager.h"

#include "desktop/windows/installer/common/product_distribution.h"

namespace installer {

namespace {

constexpr wchar_t kMdnsRuleSuffix[] = L" (mDNS-In)";
constexpr wchar_t kMdnsRuleDescription[] = L"Inbound rule to allow mDNS traffic.";
constexpr unsigned kMdnsPort = 5353;

}  // namespace

std::unique_ptr<FirewallManager> FirewallManager::Create(const ProductDistribution* distribution,
                                                         const base::FilePath& browser_exe) {
  std::unique_ptr<FirewallManager> manager(new FirewallManager());
  if (!manager->rule_manager_.Init(distribution->GetDisplayName(), browser_exe)) return nullptr;
  return manager;
}

FirewallManager::FirewallManager() = default;
FirewallManager::~FirewallManager() = default;

bool FirewallManager::IsTrafficAllowed() {
  return !rule_manager_.IsFirewallEnabled() || rule_manager_.HasAnyRule();
}

bool FirewallManager::AddMdnsRule() {
  const std::wstring name = rule_manager_.app_name() + kMdnsRuleSuffix;
  rule_manager_.DeleteRuleByName(name);
  return rule_manager_.AddUdpRule(name, kMdnsRuleDescription, kMdnsPort);
}

void FirewallManager::RemoveAppRules() { rule_manager_.DeleteAllRules(); }

}  // namespace installer
