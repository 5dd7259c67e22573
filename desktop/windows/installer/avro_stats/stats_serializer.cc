#include "desktop/windows/installer/avro_stats/stats_serializer.h"

#include <windows.h>

#include <utility>

#include "base/strings/stringprintf.h"
#include "base/win/registry.h"
#include "base/win/windows_version.h"
#include "desktop/windows/installer/avro_stats/avro_codec.h"
#include "desktop/windows/installer/avro_stats/avro_datum.h"
#include "desktop/windows/installer/avro_stats/installer_event_schema.h"
#include "desktop/windows/installer/avro_stats/stats_message.h"

namespace installer {

namespace {

constexpr char kOsName[] = "Windows";
constexpr wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr wchar_t kUpdateBuildRevisionValue[] = L"UBR";

void SetString(AvroDatum& root, std::string_view path, const std::string& value) {
  if (AvroDatum* node = ResolveStatsPath(root, path)) node->SetString(value);
}

}  // namespace

std::string GetStatsOsVersion() {
  const base::win::VersionNumber number = base::win::OSInfo::GetInstance().version_number();
  DWORD revision = 0;
  base::win::RegKey key(HKEY_LOCAL_MACHINE, kCurrentVersionKey, KEY_QUERY_VALUE);
  if (key.Valid() && key.ReadValueDW(kUpdateBuildRevisionValue, &revision) != ERROR_SUCCESS)
    revision = 0;
  return base::StringPrintf("%d.%d.%d.%d", number.major, number.minor, number.build,
                            static_cast<int>(revision));
}

StatsSerializer::StatsSerializer(std::string session_guid, std::string network_installer_id,
                                 std::string version, std::string stream, Campaign campaign)
    : session_guid_(std::move(session_guid)),
      network_installer_id_(std::move(network_installer_id)),
      version_(std::move(version)),
      stream_(std::move(stream)),
      campaign_(std::move(campaign)),
      os_version_(GetStatsOsVersion()) {}

StatsSerializer::~StatsSerializer() = default;

std::string StatsSerializer::Serialize(const StatsMessage& message,
                                       const SenderCounters& counters) const {
  std::unique_ptr<AvroDatum> root = AvroDatum::Create(GetInstallerEventSchema());
  message.WriteEnvelope(*root);
  SetString(*root, "identifiers.session_guid", session_guid_);
  SetString(*root, "identifiers.network_installer_id", network_installer_id_);
  SetString(*root, "context.application.version", version_);
  SetString(*root, "context.application.stream", stream_);
  WriteDiagnosticData(*root, "installer_event.diagnostic_data", counters);
  WriteCampaign(*root, "context.campaign", campaign_);
  SetString(*root, "context.osname", kOsName);
  SetString(*root, "context.osversion", os_version_);
  return AvroCodec().EncodeWithSchemaId(*root);
}

}  // namespace installer
