// The Windows Firewall rules of one application, identified by the path of
// its executable, over the firewall's COM policy. Lives on the thread that
// made it, which must have initialised COM.
#ifndef DESKTOP_WINDOWS_INSTALLER_COMMON_FIREWALL_RULE_MANAGER_H_
#define DESKTOP_WINDOWS_INSTALLER_COMMON_FIREWALL_RULE_MANAGER_H_

#include <windows.h>

#include <netfw.h>

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/win/com_ptr.h"

namespace installer {

class FirewallRuleManager {
 public:
  FirewallRuleManager();
  FirewallRuleManager(const FirewallRuleManager&) = delete;
  FirewallRuleManager& operator=(const FirewallRuleManager&) = delete;
  ~FirewallRuleManager();

  // Opens the firewall policy for the rules of |app_path|, grouped under
  // |app_name|. False when the policy or its rules cannot be had.
  bool Init(const std::wstring& app_name, const base::FilePath& app_path);

  // The name that groups the application's rules.
  const std::wstring& app_name() const { return app_name_; }

  // Whether the firewall filters any of the current network profiles. A
  // profile whose state cannot be read counts as filtered.
  bool IsFirewallEnabled();
  bool HasAnyRule();
  // An inbound rule allowing UDP |port| to the application on every profile.
  bool AddUdpRule(const std::wstring& name, const std::wstring& description, unsigned port);
  // Removes the application's rules named exactly |name|.
  void DeleteRuleByName(const std::wstring& name);
  void DeleteAllRules();

 private:
  std::vector<base::win::ComPtr<INetFwRule>> GetAppRules();
  void DeleteRule(INetFwRule* rule);
  base::win::ComPtr<INetFwRule> CreateUdpRule(const std::wstring& name,
                                              const std::wstring& description, unsigned port);

  std::wstring app_name_;
  base::FilePath app_path_;
  base::win::ComPtr<INetFwPolicy2> policy_;
  base::win::ComPtr<INetFwRules> rules_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_COMMON_FIREWALL_RULE_MANAGER_H_
