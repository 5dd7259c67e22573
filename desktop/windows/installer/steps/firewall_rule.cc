#include "desktop/windows/installer/steps/firewall_rule.h"

#include <memory>

#include "base/logging.h"
#include "desktop/windows/installer/common/firewall_manager.h"
#include "desktop/windows/installer/common/product_distribution.h"

namespace installer {

void UpdateFirewallRule(const base::FilePath& browser_exe, bool remove) {
  std::unique_ptr<FirewallManager> manager =
      FirewallManager::Create(ProductDistribution::GetDistribution(), browser_exe);
  if (!manager) {
    LOG(ERROR) << "Failed creating a FirewallManager.";
    return;
  }
  if (remove) {
    manager->RemoveAppRules();
  } else if (!manager->AddMdnsRule()) {
    LOG(ERROR) << "Failed creating a firewall rules.";
  }
}

}  // namespace installer
