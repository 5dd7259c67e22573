// Reads installation_status.json (the format is written by
// JsonInstallationStatusWriter). Every entry is checked for its JSON type;
// the first one that is wrong fails the whole read. One thread at a time.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_JSON_INSTALLATION_STATUS_READER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_JSON_INSTALLATION_STATUS_READER_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"
#include "base/values.h"
#include "desktop/windows/installer/service/installation_status_reader.h"

namespace installer {

class JsonInstallationStatusReader : public InstallationStatusReader {
 public:
  JsonInstallationStatusReader();
  ~JsonInstallationStatusReader() override;

  std::unique_ptr<InstallationStatus> Read(std::string_view text,
                                           InstallationStatusSource source) override;
  const std::string& GetLastError() const override { return last_error_; }

 private:
  // Each reads one part of |root| into |status|; false (with the reason in
  // |last_error_|) ends the read.
  bool ReadHeader(const base::DictionaryValue& root, InstallationStatus* status);
  bool ReadFileLists(const base::DictionaryValue& root, InstallationStatus* status);
  bool ReadRegistry(const base::DictionaryValue& root, InstallationStatus* status);
  bool ReadKeyList(const base::DictionaryValue& registry, std::string_view root_name,
                   std::vector<RegistryKeyRecord>* keys);
  bool ReadKey(const base::Value& value, RegistryKeyRecord* key);
  bool ReadShortcuts(const base::DictionaryValue& root, InstallationStatus* status);
  bool ReadComponents(const base::DictionaryValue& root, InstallationStatus* status);
  bool ReadPathList(const base::ListValue& list, std::vector<base::FilePath>* paths);

  bool Fail(std::string error);

  std::string last_error_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_JSON_INSTALLATION_STATUS_READER_H_
