// One installed copy of the browser, known by its installation folder: its
// preferences (installer_prefs.json), its installation status, its profile
// and cache folders and the names derived from its application id, and the
// default-browser work done for it (its ProgID class, the handlers of web
// protocols and file types, the previous default browser, the Start-menu
// internet client). The running installer has one process-wide instance for
// its own folder; other code makes a FolderBrowserInstallation for any
// folder. Used by one thread at a time, with COM initialised on it.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_BROWSER_INSTALLATION_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_BROWSER_INSTALLATION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"
#include "base/values.h"
#include "desktop/windows/installer/service/installation_status.h"

namespace installer {

class Transaction;
struct RegistryEntryTemplate;

// The name of the scheduled task that updates the installation with
// |app_id|: made at installation, deleted at uninstallation.
std::wstring MakeAutoupdateTaskName(std::wstring_view app_id);

// A row of the default-browser work, with the extension or protocol that
// its {Extension} or {Protocol} stands for (empty for the other rows).
struct AssociationRow {
  const RegistryEntryTemplate* row;
  std::wstring name;
  // The data is found at run time (the previous default browser's command),
  // so the row's own data says nothing.
  bool any_data = false;
};

// Every row the default-browser work may write, once for each extension and
// protocol it claims.
std::vector<AssociationRow> GetAssociationRows();

class BrowserInstallation {
 public:
  using Factory = std::unique_ptr<BrowserInstallation> (*)();

  // The running installer's installation, made on first use. Its first call
  // comes before other threads use it.
  static BrowserInstallation* GetCurrent();
  // Replaces the factory of GetCurrent and drops the instance made so far;
  // returns the previous factory.
  static Factory SetCurrentFactory(Factory factory);

  BrowserInstallation(const BrowserInstallation&) = delete;
  BrowserInstallation& operator=(const BrowserInstallation&) = delete;
  virtual ~BrowserInstallation();

  // Preferences by dotted path; false when missing or of another type.
  virtual bool GetBoolean(std::string_view path, bool* value) const;
  virtual bool GetString16(std::string_view path, std::wstring* value) const;
  virtual bool GetString(std::string_view path, std::string* value) const;
  // The pref is a string; its leading decimal number is stored. True
  // whenever the string exists.
  virtual bool GetInteger(std::string_view path, int64_t* value) const;
  // The list stays owned by the preferences.
  virtual bool GetList(std::string_view path, const base::ListValue** value) const;

  virtual const base::FilePath& GetFolder() const;
  // The status held now: the loaded one only once an operation below that
  // needs it has run, or when it was given at construction.
  virtual const InstallationStatus& GetStatus() const;
  virtual bool IsCopyOnly();
  // From now on the registry values that the default-browser work writes
  // are added to the key lists of |status| (null stops it), so that an
  // uninstallation of the installation that |status| describes takes them
  // back. |status| must outlive the recording.
  void RecordRegistryValuesIn(InstallationStatus* status);
  // From now on the registry changes of the default-browser work run as
  // operations of |transaction| (null stops it), kept or undone with it;
  // otherwise each is kept at once. |transaction| must outlive the changes.
  void RunChangesIn(Transaction* transaction);

  virtual bool IsDefaultBrowser();
  // The open command of the class handling |name|, a protocol or an
  // extension starting with '.', for the machine or the current user.
  virtual bool ReadAssociationCommand(const std::wstring& name, bool machine,
                                      std::wstring* command);
  virtual bool IsHandlerFor(const std::wstring& name);
  virtual bool IsDefaultStartMenuInternet();
  virtual bool IsSingleProfile() const;

  virtual bool GetPreviousDefaultBrowser(std::wstring* command);
  virtual bool SetPreviousDefaultBrowser(const std::wstring& command, bool machine);
  // Keeps the present handler of http, unless it is this installation.
  virtual bool RememberPreviousDefaultBrowser(bool machine);
  virtual bool MakeDefaultBrowser(bool machine);
  // Writes the ProgID class, in one transaction.
  virtual bool RegisterBrowser(bool machine);
  virtual bool SetDefaultFor(const std::wstring& name, bool machine);
  virtual bool SetDefaultStartMenuInternet(bool machine);

  // The application id the shortcuts carry.
  virtual std::wstring GetAppUserModelId();
  virtual std::wstring GetAutoupdateTaskName();

  virtual bool GetProfileFolder(base::FilePath* path) const;
  // The folder that holds the profiles of all users, where the profile path
  // names a per-user folder.
  virtual bool GetProfilesRootFolder(base::FilePath* path) const;
  virtual bool GetProfileFolderForStream(base::FilePath* path, int stream) const;
  virtual void GetCacheFolder(const base::FilePath& profile_folder, base::FilePath* path) const;

 protected:
  // The status is read from the folder when first needed.
  explicit BrowserInstallation(const base::FilePath& folder);
  // |status| is final; an empty one stands for none.
  BrowserInstallation(const base::FilePath& folder, std::unique_ptr<InstallationStatus> status);

 private:
  void ReadPreferences();
  const base::Value* FindPref(std::string_view path) const;
  void LoadStatus();
  bool GetProfileFolderImpl(base::FilePath* path, bool root, int stream) const;

  base::DictionaryValue prefs_;
  const base::FilePath folder_;
  std::wstring profile_path_;
  bool status_loaded_ = false;
  std::unique_ptr<InstallationStatus> status_;
  // The name under "Software\RegisteredApplications": product and stream.
  std::wstring app_registration_name_;
  InstallationStatus* recorded_in_ = nullptr;
  Transaction* changes_in_ = nullptr;
};

class FolderBrowserInstallation : public BrowserInstallation {
 public:
  explicit FolderBrowserInstallation(const base::FilePath& folder);
  // Never reads the folder's status file.
  FolderBrowserInstallation(const base::FilePath& folder,
                            std::unique_ptr<InstallationStatus> status);
  ~FolderBrowserInstallation() override;
};

// The running installer's installation: the folder of the executable, or
// its parent when the installer runs from the version sub-folder.
std::unique_ptr<BrowserInstallation> CreateCurrentBrowserInstallation();

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_BROWSER_INSTALLATION_H_
