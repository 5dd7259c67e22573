#include "desktop/windows/installer/steps/installer_prefs_steps.h"

#include <memory>
#include <string>

#include "base/files/file_util.h"
#include "base/files/important_file_writer.h"
#include "base/logging.h"
#include "components/prefs/json_pref_store.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/installer_features.h"
#include "desktop/windows/installer/steps/package_file_names.h"
#include "desktop/windows/installer/steps/step_names.h"
#include "desktop/windows/installer/utils/pref_store_pool.h"

namespace installer {

namespace {

// Keys of installer_prefs.json. They hold no dots: each is a top-level key.
constexpr char kWelcomeUrl[] = "welcome-url";
constexpr char kSingleProfile[] = "single_profile";
constexpr char kProfilePath[] = "profile_path";
constexpr char kLanguage[] = "language";
constexpr char kLastInstallationGuid[] = "last_installation_guid";
constexpr char kInstallerId[] = "installer_id";
constexpr char kInstallerExperiments[] = "installer-experiments";
constexpr char kAllInstallerExperiments[] = "all-installer-experiments";
constexpr char kTempFolder[] = "temp_folder";
constexpr char kAutoupdate[] = "autoupdate";
constexpr char kImportBrowserData[] = "import_browser_data";
constexpr char kEnableStats[] = "enable_stats";

// The tracking value that identifies this installer download.
constexpr char kTrackingUuid[] = "uuid";

constexpr char kExperimentEnabledSuffix[] = "@1";
constexpr char kExperimentDisabledSuffix[] = "@2";

}  // namespace

void BuildExperimentLists(const base::FeatureRegistry& registry, base::ListValue* changed,
                          base::ListValue* all) {
  for (const FeatureDefinition& feature : GetInstallerFeatures()) {
    const bool enabled = registry.IsEnabled(feature.name);
    const std::string entry = std::string(feature.name) +
                              (enabled ? kExperimentEnabledSuffix : kExperimentDisabledSuffix);
    if (enabled != IsFeatureEnabledByDefault(feature)) changed->AppendString(entry);
    all->AppendString(entry);
  }
}

WriteInstallerPrefsStep::WriteInstallerPrefsStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kWriteInstallerPrefs) {}

void WriteInstallerPrefsStep::Run(StepResult* result, int attempt) {
  const base::FilePath prefs_file = context()->GetInstallFolder().Append(kInstallerPrefsName);
  LOG(INFO) << "Writing installer prefs to " << prefs_file;
  PrefStorePool* pool = PrefStorePool::GetInstance();
  std::shared_ptr<JsonPrefStore> prefs = pool->OpenJsonPrefStore(prefs_file);
  std::shared_ptr<JsonPrefStore> include =
      pool->OpenJsonPrefStore(package_folder().Append(kInstallerPrefsIncludeName));
  const RunSettings& run = settings();

  const base::Value* welcome_url = nullptr;
  if (include->GetValue(kWelcomeUrl, &welcome_url) && welcome_url->is_string()) {
    VLOG(1) << "Writing welcome page url pref";
    prefs->SetValue(kWelcomeUrl, welcome_url->Clone());
  }
  prefs->SetValue(kSingleProfile, base::Value(run.single_profile));
  if (!run.profile_folder.empty()) {
    VLOG(1) << "Writing profile folder pref";
    prefs->SetValue(kProfilePath, base::Value(run.profile_folder.value()));
  }
  if (!run.language.empty()) {
    VLOG(1) << "Writing install language pref";
    prefs->SetValue(kLanguage, base::Value(run.language));
  }
  if (!run.session_guid.empty())
    prefs->SetValue(kLastInstallationGuid, base::Value(run.session_guid));
  std::string installer_id;
  if (context()->GetTrackingData().GetString(kTrackingUuid, &installer_id) &&
      !installer_id.empty()) {
    VLOG(1) << "Writing NIUID";
    prefs->SetValue(kInstallerId, base::Value(installer_id));
  }
  base::ListValue changed;
  base::ListValue all;
  BuildExperimentLists(*base::GetFeatureRegistry(), &changed, &all);
  prefs->SetValue(kInstallerExperiments, base::Value(std::move(changed)));
  prefs->SetValue(kAllInstallerExperiments, base::Value(std::move(all)));
  if (run.temp_folder) {
    VLOG(1) << "Writing temp folder pref";
    prefs->SetValue(kTempFolder, base::Value(*run.temp_folder));
  }
  VLOG(1) << "Writing autoupdate pref";
  prefs->SetValue(kAutoupdate, base::Value(run.autoupdate));
  // An update keeps what the user chose when installing.
  if (!run.autoupdate) {
    VLOG(1) << "Writing import browser data and enables stats prefs.";
    prefs->SetValue(kImportBrowserData, base::Value(run.import_browser_data));
    prefs->SetValue(kEnableStats, base::Value(run.enable_browser_stats));
  }
  *result = StepResult(StepResult::kStepSucceeded);
}

InstallTrackingDataStep::InstallTrackingDataStep(InstallerStepContext* context)
    : InstallerStep(context, step_names::kInstallTrackingData) {}

void InstallTrackingDataStep::Run(StepResult* result, int attempt) {
  const std::string text = context()->GetTrackingData().Serialize();
  // Replaces whatever stands under the name, a planted link among them,
  // rather than writing through it.
  if (!text.empty())
    base::WriteFileAtomically(context()->GetInstallFolder().Append(kServerTrackingDataName), text);
  *result = StepResult(StepResult::kStepSucceeded);
}

}  // namespace installer
