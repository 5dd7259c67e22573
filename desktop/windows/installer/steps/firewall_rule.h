// Adds or removes the firewall rule that lets the installed browser receive
// mDNS traffic. Shared by the steps that finish an installation and those
// that take one away; runs on the engine's sequence, a COM thread. Only an
// administrator may change the firewall, so callers ask IsUserAdmin first.
#ifndef DESKTOP_WINDOWS_INSTALLER_STEPS_FIREWALL_RULE_H_
#define DESKTOP_WINDOWS_INSTALLER_STEPS_FIREWALL_RULE_H_

#include "base/files/file_path.h"

namespace installer {

// With |remove|, every rule of |browser_exe| goes; otherwise its mDNS rule
// is (re)made. Failures are logged, never reported: a missing rule costs
// the browser local discovery, not the installation.
void UpdateFirewallRule(const base::FilePath& browser_exe, bool remove);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_STEPS_FIREWALL_RULE_H_
