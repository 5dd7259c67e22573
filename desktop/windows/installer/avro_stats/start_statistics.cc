#include "desktop/windows/installer/avro_stats/start_statistics.h"

#include <memory>
#include <optional>
#include <string>

#include "base/command_line.h"
#include "base/logging.h"
#include "desktop/common/branding/build_info.h"
#include "desktop/common/branding/streams.h"
#include "desktop/windows/installer/avro_stats/avro_stats_sender_factory.h"
#include "desktop/windows/installer/avro_stats/stats_message.h"
#include "desktop/windows/installer/avro_stats/stats_serializer.h"
#include "desktop/windows/installer/common/installer_command_line_options.h"
#include "desktop/windows/installer/common/installer_switches.h"
#include "desktop/windows/installer/common/tracking_blob.h"

namespace installer {

namespace {

std::optional<std::string> ReadNonEmpty(const TrackingBlob& tracking, const char* path) {
  std::string value;
  if (!tracking.GetString(path, &value) || value.empty()) return std::nullopt;
  return value;
}

}  // namespace

void StartStatistics(bool is_backend) {
  if (is_backend) {
    VLOG(2) << "Disabling Avro in this process";
    DisableAvroStatsSender();
    return;
  }
  InstallerCommandLineOptions* options = InstallerCommandLineOptions::GetInstance();
  const TrackingBlob& tracking = *options->GetTrackingDataStore();
  Campaign campaign;
  campaign.name = ReadNonEmpty(tracking, kTrackingCampaignPath);
  campaign.source = ReadNonEmpty(tracking, kTrackingSourcePath);
  campaign.medium = ReadNonEmpty(tracking, kTrackingMediumPath);
  const bool test_server =
      base::CommandLine::ForCurrentProcess()->HasSwitch(switches::kTestAvroServer);
  std::string network_installer_id;
  tracking.GetString(kTrackingInstallIdPath, &network_installer_id);

  VLOG(2) << "Enabling Avro in this process";
  auto serializer = std::make_unique<StatsSerializer>(
      options->GetSessionGuid(), network_installer_id, branding::GetFullVersion(),
      branding::GetStreamName(), std::move(campaign));
  InitializeAvroStatsSender(std::move(serializer),
                            test_server ? kTestStatsEndpoint : kProductionStatsEndpoint,
                            options->IsAutoupdate() ? kStatsLevelEssential : kStatsLevelDefault);
}

}  // namespace installer
