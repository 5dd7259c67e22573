// What one installation of the browser put on the machine: its folders and
// version, the files it copied, its shortcuts, components and registry
// entries. The running installer builds one and stores it in the installation
// folder; later runs read it back to know what to update or remove. A status
// is a plain value, copied deeply and owned by whoever holds it; it has no
// thread of its own.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_H_

#include <string>
#include <vector>

#include "base/files/file_path.h"

namespace installer {

// Where a status came from. The numbers are reported in statistics.
enum InstallationStatusSource : int {
  kStatusSourceInvalid = 0,
  // Built by the running installation.
  kStatusSourceGenerated = 1,
  // installation_status.json in the installation folder.
  kStatusSourcePrimary = 2,
  // installation_status.xml, left by older installations.
  kStatusSourceLegacyXml = 3,
  // The newest JSON copy in the old-status folder.
  kStatusSourceRecoveredFromOldFiles = 4,
  // The newest XML copy in the old-status folder.
  kStatusSourceLegacyXmlRecoveredFromOldFiles = 5,
  kStatusSourceString = 6,
  // Rebuilt from what the installation folder holds, without a status file.
  kStatusSourceFullyRecovered = 7,
};

// The statistics name of |source|; empty for a value outside the list.
std::string GetStatusSourceName(int source);

struct ComponentRecord {
  std::string name;
  base::FilePath path;

  friend bool operator==(const ComponentRecord&, const ComponentRecord&) = default;
};

struct RegistryValueRecord {
  // A registry type name ("REG_SZ").
  std::string type;
  // Empty for the key's default value.
  std::string name;
  // The data as text (see status_registry_value.h).
  std::string data;

  friend bool operator==(const RegistryValueRecord&, const RegistryValueRecord&) = default;
};

struct RegistryKeyRecord {
  // How far up the key path an uninstallation may remove emptied keys.
  int clean = 0;
  // Below the root, without it.
  std::string path;
  std::vector<RegistryValueRecord> values;

  friend bool operator==(const RegistryKeyRecord&, const RegistryKeyRecord&) = default;
};

struct InstallationStatus {
  explicit InstallationStatus(InstallationStatusSource source = kStatusSourceInvalid)
      : source(source) {}

  // The application id of the side-panel shortcuts.
  std::wstring GetSecondaryAppId() const { return app_id + L"1"; }

  // A plain copy: no registry entries, shortcuts or handlers of its own.
  bool copy_only = false;
  // Machine-wide registry root and common shortcut folders.
  bool all_users = false;
  // Never stored in the file.
  InstallationStatusSource source;
  std::wstring app_id;
  // The installation folder.
  base::FilePath path;
  // The version sub-folder, relative to |path|. Read from a file, it is
  // untrusted: whoever acts on it checks that it stays inside |path|.
  base::FilePath subfolder;
  std::string version;
  base::FilePath desktop_shortcut;
  base::FilePath start_menu_shortcut;
  base::FilePath quick_launch_shortcut;
  // Relative to the version sub-folder; untrusted like |subfolder|.
  std::vector<base::FilePath> files;
  // Relative to the installation folder; untrusted like |subfolder|.
  std::vector<base::FilePath> root_files;
  std::vector<ComponentRecord> components;
  std::vector<RegistryKeyRecord> hklm_keys;
  std::vector<RegistryKeyRecord> hkcu_keys;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_INSTALLATION_STATUS_H_
