// The names under which the product is found on a machine, taken from the
// branding: the browser executable's file name and the product's registry
// key, and the key where Windows keeps the uninstall entries. Any thread.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_PRODUCT_NAMES_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_PRODUCT_NAMES_H_

#include <string>

namespace installer {

// The browser executable's file name: the branding's base name and ".exe".
std::string GetBrowserExeName();

// "Software\<company>", where the product keeps its own registry values.
std::wstring GetProductRegistryKey();
// Where Windows keeps the uninstall entries of every program.
std::wstring GetUninstallRegistryKey();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_PRODUCT_NAMES_H_
