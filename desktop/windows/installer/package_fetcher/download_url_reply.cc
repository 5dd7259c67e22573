#include "desktop/windows/installer/package_fetcher/download_url_reply.h"

#include <algorithm>

namespace installer {
namespace {

bool IsNeeded(const std::vector<std::string>& needed, const std::string& name) {
  return std::find(needed.begin(), needed.end(), name) != needed.end();
}

// A non-empty string at |key|.
bool GetNonEmptyString(const base::DictionaryValue& reply, const char* key, std::string* value) {
  return reply.GetStringWithoutPathExpansion(key, value) && !value->empty();
}

}  // namespace

base::ListValue SelectComponents(const base::DictionaryValue& reply, bool want_companion,
                                 const std::vector<std::string>& needed) {
  base::ListValue selected;
  const base::ListValue* components = nullptr;
  if (!reply.GetListWithoutPathExpansion("components", &components)) return selected;
  for (const base::Value& entry : *components) {
    const base::DictionaryValue* component = entry.GetIfDict();
    std::string type, filename;
    if (!component || !component->GetStringWithoutPathExpansion("type", &type)) continue;
    const bool wanted = (type == kComponentTypeCompanion && want_companion) ||
                        type == kComponentTypePartnerContent ||
                        (type == kComponentTypeDownloadableResource &&
                         component->GetStringWithoutPathExpansion("filename", &filename) &&
                         IsNeeded(needed, filename));
    if (wanted) selected.Append(base::Value(component->Clone()));
  }
  return selected;
}

bool AllNeededResourcesOffered(const base::ListValue& components,
                               const std::vector<std::string>& needed) {
  return std::all_of(needed.begin(), needed.end(), [&](const std::string& name) {
    return std::any_of(components.begin(), components.end(), [&](const base::Value& entry) {
      std::string filename;
      return entry.is_dict() &&
             entry.GetDict().GetStringWithoutPathExpansion("filename", &filename) &&
             filename == name;
    });
  });
}

bool ChoosePrimaryPackage(const base::DictionaryValue& reply, bool minimal_wanted,
                          PrimaryPackage* package, InstallerError* error) {
  if (minimal_wanted && GetNonEmptyString(reply, "minimal_installer", &package->url) &&
      GetNonEmptyString(reply, "minimal_installer_checksum", &package->checksum)) {
    package->minimal = true;
    return true;
  }
  package->minimal = false;
  const base::Value* url = reply.Find("installer");
  const base::Value* checksum = reply.Find("installer_checksum");
  if (!url) return error->Set(kResultPackageFetchFailed, "Missing full package url");
  if (!url->is_string())
    return error->Set(kResultPackageFetchFailed, "Full package url is not a string");
  if (!checksum) return error->Set(kResultPackageFetchFailed, "Missing full package checksum");
  if (!checksum->is_string())
    return error->Set(kResultPackageFetchFailed, "Full package checksum is not a string");
  package->url = url->GetString();
  package->checksum = checksum->GetString();
  return true;
}

}  // namespace installer
