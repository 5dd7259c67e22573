// Reads installation_status.xml, the status file that older installers left
// in their installation folders. It is never written any more; reading it
// lets such installations still be updated or removed. The file's elements
// come in a fixed order, which the reader walks with an XmlDomCursor. One
// thread at a time, with COM initialised on it.
#ifndef DESKTOP_WINDOWS_INSTALLER_SERVICE_XML_INSTALLATION_STATUS_READER_H_
#define DESKTOP_WINDOWS_INSTALLER_SERVICE_XML_INSTALLATION_STATUS_READER_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"
#include "desktop/windows/installer/service/installation_status_reader.h"

namespace installer {

class XmlDomCursor;

class XmlInstallationStatusReader : public InstallationStatusReader {
 public:
  XmlInstallationStatusReader();
  ~XmlInstallationStatusReader() override;

  // |text| is UTF-8, as the older installers wrote it. Entries of the file
  // lists that could reach outside their folder are left out; a version
  // sub-folder that could makes the whole status unusable.
  std::unique_ptr<InstallationStatus> Read(std::string_view text,
                                           InstallationStatusSource source) override;
  // Also set by a successful read that found no root-file list.
  const std::string& GetLastError() const override { return last_error_; }

 private:
  // Each reads one part of the document into |status|, starting where the
  // previous part left the cursor. False ends the read; where the text
  // says why, it is in |last_error_|.
  bool ReadHeader(InstallationStatus* status);
  bool ReadPath(InstallationStatus* status);
  bool ReadFiles(InstallationStatus* status);
  bool ReadRootFiles(InstallationStatus* status);
  bool ReadRegistry(InstallationStatus* status);
  bool ReadKeys(std::vector<RegistryKeyRecord>* keys);
  bool ReadValues(RegistryKeyRecord* key);
  bool ReadShortcuts(InstallationStatus* status);
  bool ReadComponents(InstallationStatus* status);
  bool ReadComponent(ComponentRecord* component);

  // Whether the current element has |name|; false when it cannot be told.
  bool IsNamed(const wchar_t* name);
  // The current element's text as a path, trimmed of blanks.
  bool GetTrimmedPath(base::FilePath* path);

  bool Fail(std::string error);

  std::unique_ptr<XmlDomCursor> cursor_;
  std::string last_error_;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_SERVICE_XML_INSTALLATION_STATUS_READER_H_
