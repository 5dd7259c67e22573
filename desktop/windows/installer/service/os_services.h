// The operating-system actions that the installer needs in many places and
// that tests replace as a whole: browser associations after an installation,
// read-only registry keys, the output of a program, the machine's drives and
// an elevated launch. One process-wide instance made by a replaceable
// factory; it keeps no mutable state, so any thread may call it.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_OS_SERVICES_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_OS_SERVICES_H_

#include <windows.h>

#include <memory>
#include <string>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/process/process.h"

namespace installer {

struct InstallationStatus;
class Transaction;
class OsRegistrySubKeyEnumerator;

// A registry key opened for reading; it is never created.
class OsRegistryKey {
 public:
  virtual ~OsRegistryKey() = default;
  virtual bool IsValid() const = 0;
  // A string value; a REG_EXPAND_SZ value comes expanded.
  virtual bool ReadValue(const wchar_t* name, std::wstring* value) const = 0;
  virtual bool HasValue(const wchar_t* name) const = 0;
  virtual std::unique_ptr<OsRegistrySubKeyEnumerator> GetSubKeys() const = 0;
  // The last component of the key's path.
  virtual std::wstring GetName() const = 0;
};

class OsRegistrySubKeyEnumerator {
 public:
  virtual ~OsRegistrySubKeyEnumerator() = default;
  // The next sub-key, opened with the parent's access; null at the end.
  virtual std::unique_ptr<OsRegistryKey> Advance() = 0;
};

class OsDrive {
 public:
  virtual ~OsDrive() = default;
  // Whether a medium is in the drive (a card reader may have none).
  virtual bool HasMedia() const = 0;
  // GetDriveTypeW of the root: DRIVE_REMOVABLE, DRIVE_FIXED and so on.
  virtual UINT GetDriveType() const = 0;
  // "E:\".
  virtual base::FilePath GetRoot() const = 0;
};

class OsDriveEnumerator {
 public:
  virtual ~OsDriveEnumerator() = default;
  // The next drive in letter order; null at the end.
  virtual std::unique_ptr<OsDrive> Advance() = 0;
};

// What the association set-up needs to know of the chosen settings.
struct AssociationChoices {
  base::FilePath install_folder;
  bool copy_only = false;
  bool default_browser = false;
  bool all_users = false;
  bool silent = false;
  // The folder's details say the browser already handles "http".
  bool is_http_handler = false;
};

class OsServices {
 public:
  virtual ~OsServices() = default;

  // Makes the browser just installed the default browser, or only registers
  // its handlers, as |choices| say, and tells the shell. |status| describes
  // the installation when the caller has it. The registry values written are
  // added to the key lists of |written| when it is given. Given a
  // |transaction|, the registry changes are its operations, undone when it
  // is rolled back; otherwise they are kept at once.
  virtual void SetUpAssociations(const AssociationChoices& choices,
                                 const InstallationStatus* status, InstallationStatus* written,
                                 Transaction* transaction) = 0;
  // An invalid key when it cannot be opened.
  virtual std::unique_ptr<OsRegistryKey> OpenRegistryKey(HKEY root, const std::wstring& path,
                                                         REGSAM access) = 0;
  // Runs the program and collects its standard output.
  virtual bool GetAppOutput(const base::CommandLine& command_line, std::string* output) = 0;
  virtual std::unique_ptr<OsDriveEnumerator> GetDrives() = 0;
  // Starts the program with the "runas" verb, which asks for elevation. An
  // invalid process (and the error recorded) when it did not start.
  virtual base::Process RunElevated(const base::CommandLine& command_line) = 0;
};

class OsServicesImpl : public OsServices {
 public:
  void SetUpAssociations(const AssociationChoices& choices, const InstallationStatus* status,
                         InstallationStatus* written, Transaction* transaction) override;
  std::unique_ptr<OsRegistryKey> OpenRegistryKey(HKEY root, const std::wstring& path,
                                                 REGSAM access) override;
  bool GetAppOutput(const base::CommandLine& command_line, std::string* output) override;
  std::unique_ptr<OsDriveEnumerator> GetDrives() override;
  base::Process RunElevated(const base::CommandLine& command_line) override;
};

// The drives whose bits are set in |logical_drives| (bit 0 is A:), as
// GetLogicalDrives reports them.
std::unique_ptr<OsDriveEnumerator> CreateDriveEnumerator(DWORD logical_drives);

// The process-wide instance, made by the factory on first use. Thread-safe.
OsServices* GetOsServices();

using OsServicesFactory = std::unique_ptr<OsServices> (*)();
// Replaces the factory and drops the instance made so far; returns the
// previous factory. Only while no caller holds the instance.
OsServicesFactory SetOsServicesFactory(OsServicesFactory factory);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_OS_SERVICES_H_
