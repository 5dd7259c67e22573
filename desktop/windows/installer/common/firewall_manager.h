// The firewall rule that lets the browser receive mDNS traffic (UDP 5353
// inbound), added at installation and removed with every other rule of the
// browser at uninstallation. Used on the engine's thread, which must have
// initialised COM.
#ifndef DESKTOP_WINDOWS_INSTALLER_COMMON_FIREWALL_MANAGER_H_
#define DESKTOP_WINDOWS_INSTALLER_COMMON_FIREWALL_MANAGER_H_

#include <memory>

#include "base/files/file_path.h"
#include "desktop/windows/installer/common/firewall_rule_manager.h"

namespace installer {

class ProductDistribution;

class FirewallManager {
 public:
  // A manager for the rules of |browser_exe|; none when the firewall policy
  // cannot be opened.
  static std::unique_ptr<FirewallManager> Create(const ProductDistribution* distribution,
                                                 const base::FilePath& browser_exe);

  FirewallManager(const FirewallManager&) = delete;
  FirewallManager& operator=(const FirewallManager&) = delete;
  virtual ~FirewallManager();

  // True when no current profile is filtered, or when the browser has a
  // rule of its own.
  virtual bool IsTrafficAllowed();
  // Replaces the browser's mDNS rule.
  virtual bool AddMdnsRule();
  virtual void RemoveAppRules();

 protected:
  FirewallManager();

 private:
  FirewallRuleManager rule_manager_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_COMMON_FIREWALL_MANAGER_H_
