#include "desktop/windows/installer/steps/installer_prefs_steps.h"

#include <memory>
#include <string>

#include "base/files/file_util.h"
#include "base/files/important_file_writer.h"
#include "base/logging.h"
#include "components/prefs/json_pref_store.h"
#include "desktop/windows/installer/common/tracking_blob.h"
#include "desktop/windows/installer/result/installer_features.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/installer_prefs_keys.h"
#include "desktop/windows/installer/steps/step_names.h"
#include "desktop/windows/installer/utils/pref_store_pool.h"

namespace installer {

namespace {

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
  const base::FilePath prefs_file = context()->GetInstallFolder().Append(kInstallerPrefsFileName);
  LOG(INFO) << "Writing installer prefs to " << prefs_file;
  PrefStorePool* pool = PrefStorePool::GetInstance();
  std::shared_ptr<JsonPrefStore> prefs = pool->OpenJsonPrefStore(prefs_file);
  std::shared_ptr<JsonPrefStore> include =
      pool->OpenJsonPrefStore(package_folder().Append(kInstallerPrefsIncludeFileName));
  const RunSettings& run = settings();

  const base::Value* welcome_url = nullptr;
  if (include->GetValue(kWelcomeUrlPref, &welcome_url) && welcome_url->is_string()) {
    VLOG(1) << "Writing welcome page url pref";
    prefs->SetValue(kWelcomeUrlPref, welcome_url->Clone());
  }
  prefs->SetValue(kSingleProfilePref, base::Value(run.single_profile));
  if (!run.profile_folder.empty()) {
    VLOG(1) << "Writing profile folder pref";
    prefs->SetValue(kProfilePathPref, base::Value(run.profile_folder.value()));
  }
  if (!run.language.empty()) {
    VLOG(1) << "Writing install language pref";
    prefs->SetValue(kLanguagePref, base::Value(run.language));
  }
  if (!run.session_guid.empty())
    prefs->SetValue(kLastInstallationGuidPref, base::Value(run.session_guid));
  std::string installer_id;
  if (context()->GetTrackingData().GetString(kTrackingInstallIdPath, &installer_id) &&
      !installer_id.empty()) {
    VLOG(1) << "Writing NIUID";
    prefs->SetValue(kInstallerIdPref, base::Value(installer_id));
  }
  base::ListValue changed;
  base::ListValue all;
  BuildExperimentLists(*base::GetFeatureRegistry(), &changed, &all);
  prefs->SetValue(kInstallerExperimentsPref, base::Value(std::move(changed)));
  prefs->SetValue(kAllInstallerExperimentsPref, base::Value(std::move(all)));
  if (run.temp_folder) {
    VLOG(1) << "Writing temp folder pref";
    prefs->SetValue(kTempFolderPref, base::Value(*run.temp_folder));
  }
  VLOG(1) << "Writing autoupdate pref";
  prefs->SetValue(kAutoupdatePref, base::Value(run.autoupdate));
  // An update keeps what the user chose when installing.
  if (!run.autoupdate) {
    VLOG(1) << "Writing import browser data and enables stats prefs.";
    prefs->SetValue(kImportBrowserDataPref, base::Value(run.import_browser_data));
    prefs->SetValue(kEnableStatsPref, base::Value(run.enable_browser_stats));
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
    base::WriteFileAtomically(context()->GetInstallFolder().Append(kServerTrackingDataFileName),
                              text);
  *result = StepResult(StepResult::kStepSucceeded);
}

}  // namespace installer
