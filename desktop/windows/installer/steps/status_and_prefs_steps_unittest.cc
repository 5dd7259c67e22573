/*
 * Runs the steps that write, extend and set aside the installation status, and those that store
 * preferences and tracking data, against real files in a temporary folder. The fixture points a
 * FakeStepContext at an install and a package folder; a test fills the context, runs a step
 * through Run() and reads back what is on disk. Steps of one test share the context's transaction,
 * so RollbackAll() or Commit() decides what outlasts them. ExperimentListsTest works in memory and
 * needs no fixture.
 */
#include <initializer_list>
#include <memory>
#include <string>

#include "base/at_exit.h"
#include "base/features/list_feature_reader.h"
#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/json/json_reader.h"
#include "desktop/windows/installer/result/installer_features.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/json_installation_status_reader.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/steps/fake_step_context.h"
#include "desktop/windows/installer/steps/installer_prefs_steps.h"
#include "desktop/windows/installer/steps/status_file_steps.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

class StatusAndPrefsStepsTest : public testing::Test {
 protected:
  // The install folder is created up front because a status cannot be written into a missing one,
  // which a test below relies on.
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    context_ = std::make_unique<FakeStepContext>();
    context_->install_folder = temp_.GetPath().Append(L"Tarna");
    context_->package_folder = temp_.GetPath().Append(L"package");
    ASSERT_TRUE(base::CreateDirectory(context_->install_folder));
    ASSERT_TRUE(base::CreateDirectory(context_->package_folder));
    status_file_ = context_->install_folder.Append(kInstallationStatusFileName);
  }

  // The result starts as failed, so a step that returns without setting it counts as a failure
  // here instead of passing by accident.
  StepResult Run(InstallerStep* step) {
    StepResult result(StepResult::kStepFailed);
    step->Run(&result, 0);
    return result;
  }

  // A marker stands in for the version when the file is missing or does not parse, so a failed
  // comparison shows which of the two it was.
  std::string StoredVersion() {
    std::string text;
    if (!base::ReadFileToString(status_file_, &text)) return "<none>";
    auto status = JsonInstallationStatusReader().Read(text, kStatusSourcePrimary);
    return status ? status->version : "<invalid>";
  }

  // Gives base names without descending into subfolders. A folder that does not exist yields an
  // empty list too, so a test that cares about the folder checks its path.
  std::vector<base::FilePath> OldStatusFiles() {
    std::vector<base::FilePath> files;
    base::FileEnumerator enumerator(context_->install_folder.Append(kOldStatusFolderName), false,
                                    base::FileEnumerator::FILES);
    for (base::FilePath f = enumerator.Next(); !f.empty(); f = enumerator.Next())
      files.push_back(f.BaseName());
    return files;
  }

  // EXPECT is used because ASSERT cannot return from a function that has a result; a missing or
  // malformed file is reported and gives an empty dictionary. The clone is needed since |value|
  // dies with this function.
  base::DictionaryValue ReadPrefs() {
    std::string text;
    EXPECT_TRUE(
        base::ReadFileToString(context_->install_folder.Append(kInstallerPrefsFileName), &text));
    std::optional<base::Value> value = base::JSONReader::Read(text);
    EXPECT_TRUE(value && value->is_dict()) << text;
    return value && value->is_dict() ? value->GetDict().Clone() : base::DictionaryValue();
  }

  void WritePrefs() {
    // The preference pool may already exist from an earlier test; end it, so
    // that the one this step makes ends, with its write done, in the scope
    // below.
    base::AtExitManager::ProcessCallbacksNow();
    // Declared before the step and so destroyed after it: the step is gone before the callbacks
    // run that finish the write. ReadPrefs() may therefore be called only once this function has
    // returned.
    base::AtExitManager at_exit;
    WriteInstallerPrefsStep step(context_.get());
    EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);
  }

  base::ScopedTempDir temp_;
  std::unique_ptr<FakeStepContext> context_;
  base::FilePath status_file_;
};

// An upgrade that fails after its status was written puts the previous status
// back where it was; a failed first installation leaves none.
TEST_F(StatusAndPrefsStepsTest, RollbackRestoresThePreviousStatus) {
  InstallationStatus previous(kStatusSourceGenerated);
  previous.version = "1.0";
  ASSERT_TRUE(JsonInstallationStatusWriter::Write(previous, status_file_));
  context_->new_status.version = "2.0";

  // The order matters: the old status has to be set aside while it is still the file on disk. Both
  // steps record their work in the same transaction, so one RollbackAll() undoes the replacement
  // as well as the kept copy.
  MoveOldStatusStep move(context_.get());
  WriteInstallationStatusStep write(context_.get());
  EXPECT_EQ(Run(&move).status, StepResult::kStepSucceeded);
  ASSERT_EQ(OldStatusFiles().size(), 1u);
  // rfind(prefix, 0) can match only at position 0, so this tests the prefix; the rest of the name
  // is the time of the run.
  EXPECT_EQ(OldStatusFiles()[0].value().rfind(L"installation_status.json.", 0), 0u);
  // Until the new status replaces it, the old one stays: a run killed in
  // between leaves an installation that the next run recognises.
  EXPECT_EQ(StoredVersion(), "1.0");
  EXPECT_EQ(Run(&write).status, StepResult::kStepSucceeded);
  EXPECT_EQ(StoredVersion(), "2.0");

  context_->transaction.RollbackAll();
  EXPECT_EQ(StoredVersion(), "1.0");
  EXPECT_TRUE(OldStatusFiles().empty());

  // With no file to replace, the next write stands for a first installation, and its rollback has
  // to remove the file rather than restore one.
  ASSERT_TRUE(base::DeleteFile(status_file_));
  EXPECT_EQ(Run(&write).status, StepResult::kStepSucceeded);
  context_->transaction.RollbackAll();
  EXPECT_FALSE(base::PathExists(status_file_));

  // A committed run keeps its status.
  EXPECT_EQ(Run(&write).status, StepResult::kStepSucceeded);
  context_->transaction.Commit();
  EXPECT_EQ(StoredVersion(), "2.0");
}

// The failure names the file and says why it could not be written, so the
// log and the front end can tell the user which file it was.
TEST_F(StatusAndPrefsStepsTest, StatusThatCannotBeStoredFailsTheStepNamingTheFile) {
  context_->install_folder = temp_.GetPath().Append(L"missing");
  // Without an existing status the update step would fail earlier, in its own check, with a
  // message that lacks the first line expected below. With one, both steps reach the write and
  // report the same error.
  context_->existing_status.emplace(kStatusSourcePrimary);
  const base::FilePath file = context_->install_folder.Append(kInstallationStatusFileName);
  WriteInstallationStatusStep write(context_.get());
  UpdateInstallationStatusStep update(context_.get());
  for (InstallerStep* step : std::initializer_list<InstallerStep*>{&write, &update}) {
    const StepResult result = Run(step);
    EXPECT_EQ(result.status, StepResult::kStepFailed) << step->name();
    EXPECT_EQ(result.error.code, kResultFailed);
    EXPECT_EQ(result.error.path, file.value());
    EXPECT_EQ(result.error.message, "Cannot write the status file " + file.AsUTF8Unsafe() +
                                        "\nFailed saving the installation status");
  }
}

TEST_F(StatusAndPrefsStepsTest, MoveOldStatusTakesTheLegacyFileWhenAlone) {
  // This first run finds neither status file and returns before it creates the old-status folder,
  // yet succeeds.
  MoveOldStatusStep move(context_.get());
  EXPECT_EQ(Run(&move).status, StepResult::kStepSucceeded);
  EXPECT_FALSE(base::PathExists(context_->install_folder.Append(kOldStatusFolderName)));

  // The content is a dummy: the step goes by the file's name and does not parse it. Unlike the
  // JSON file, which is copied, this one has to be gone afterwards.
  ASSERT_TRUE(
      base::WriteFile(context_->install_folder.Append(kLegacyInstallationStatusFileName), "<x/>"));
  EXPECT_EQ(Run(&move).status, StepResult::kStepSucceeded);
  ASSERT_EQ(OldStatusFiles().size(), 1u);
  EXPECT_EQ(OldStatusFiles()[0].value().rfind(L"installation_status.xml.", 0), 0u);
  EXPECT_FALSE(
      base::PathExists(context_->install_folder.Append(kLegacyInstallationStatusFileName)));
}

TEST_F(StatusAndPrefsStepsTest, UpdateAddsOnlyNewFilesToTheExistingStatus) {
  InstallationStatus existing(kStatusSourcePrimary);
  existing.version = "1.0";
  existing.files = {base::FilePath(L"a.pak"), base::FilePath(L"b.pak")};
  context_->existing_status = existing;
  // b.pak is in both lists and must be stored once; c.pak is the one addition and goes after the
  // existing entries. The test sets no version on the new status, so the stored "1.0" comes from
  // the existing one.
  context_->new_status.files = {base::FilePath(L"b.pak"), base::FilePath(L"c.pak")};
  UpdateInstallationStatusStep update(context_.get());
  EXPECT_EQ(Run(&update).status, StepResult::kStepSucceeded);
  context_->transaction.Commit();
  std::string text;
  ASSERT_TRUE(base::ReadFileToString(status_file_, &text));
  auto stored = JsonInstallationStatusReader().Read(text, kStatusSourcePrimary);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->version, "1.0");
  EXPECT_EQ(stored->files,
            (std::vector<base::FilePath>{base::FilePath(L"a.pak"), base::FilePath(L"b.pak"),
                                         base::FilePath(L"c.pak")}));
}

TEST_F(StatusAndPrefsStepsTest, InstallerPrefsKeepOtherKeys) {
  // browser_key has to survive the rewrite, while import_browser_data is stored as true and has to
  // come out false: a run that is not an autoupdate replaces that stored choice.
  ASSERT_TRUE(base::WriteFile(context_->install_folder.Append(kInstallerPrefsFileName),
                              R"({"browser_key":7,"import_browser_data":true})"));
  ASSERT_TRUE(base::WriteFile(context_->package_folder.Append(kInstallerPrefsIncludeFileName),
                              R"({"welcome-url":"https://welcome.test/"})"));
  RunSettings& run = context_->settings;
  run.single_profile = true;
  run.language = L"de";
  run.profile_folder = base::FilePath(L"D:\\Profile");
  run.session_guid = "5d2c";
  run.temp_folder = L"C:\\Temp\\x";
  run.enable_browser_stats = true;
  context_->tracking.SetString("uuid", "niuid-1");
  WritePrefs();

  base::DictionaryValue prefs = ReadPrefs();
  int browser_key = 0;
  EXPECT_TRUE(prefs.GetIntegerWithoutPathExpansion("browser_key", &browser_key));
  EXPECT_EQ(browser_key, 7);
  std::string text;
  bool flag = false;
  EXPECT_TRUE(prefs.GetStringWithoutPathExpansion("welcome-url", &text));
  EXPECT_EQ(text, "https://welcome.test/");
  EXPECT_TRUE(prefs.GetStringWithoutPathExpansion("language", &text));
  EXPECT_EQ(text, "de");
  EXPECT_TRUE(prefs.GetStringWithoutPathExpansion("profile_path", &text));
  EXPECT_EQ(text, "D:\\Profile");
  EXPECT_TRUE(prefs.GetStringWithoutPathExpansion("last_installation_guid", &text));
  EXPECT_EQ(text, "5d2c");
  EXPECT_TRUE(prefs.GetStringWithoutPathExpansion("installer_id", &text));
  EXPECT_EQ(text, "niuid-1");
  EXPECT_TRUE(prefs.GetStringWithoutPathExpansion("temp_folder", &text));
  EXPECT_EQ(text, "C:\\Temp\\x");
  EXPECT_TRUE(prefs.GetBooleanWithoutPathExpansion("single_profile", &flag) && flag);
  EXPECT_TRUE(prefs.GetBooleanWithoutPathExpansion("autoupdate", &flag) && !flag);
  EXPECT_TRUE(prefs.GetBooleanWithoutPathExpansion("import_browser_data", &flag) && !flag);
  EXPECT_TRUE(prefs.GetBooleanWithoutPathExpansion("enable_stats", &flag) && flag);
  const base::ListValue* all = nullptr;
  EXPECT_TRUE(prefs.GetListWithoutPathExpansion("all-installer-experiments", &all));
  EXPECT_EQ(all->size(), GetInstallerFeatures().size());
  EXPECT_TRUE(prefs.HasKey("installer-experiments"));
}

// An update keeps the choices of the first installation, and a welcome URL
// that is not text is not taken.
TEST_F(StatusAndPrefsStepsTest, AutoupdateKeepsTheUsersChoices) {
  ASSERT_TRUE(base::WriteFile(context_->install_folder.Append(kInstallerPrefsFileName),
                              R"({"import_browser_data":true,"enable_stats":false})"));
  ASSERT_TRUE(base::WriteFile(context_->package_folder.Append(kInstallerPrefsIncludeFileName),
                              R"({"welcome-url":5})"));
  // With this flag the stored choices win: statistics are on in the settings but stored as false,
  // and false has to remain.
  context_->settings.autoupdate = true;
  context_->settings.enable_browser_stats = true;
  WritePrefs();
  base::DictionaryValue prefs = ReadPrefs();
  bool flag = false;
  EXPECT_TRUE(prefs.GetBooleanWithoutPathExpansion("autoupdate", &flag) && flag);
  EXPECT_TRUE(prefs.GetBooleanWithoutPathExpansion("import_browser_data", &flag) && flag);
  EXPECT_TRUE(prefs.GetBooleanWithoutPathExpansion("enable_stats", &flag) && !flag);
  EXPECT_FALSE(prefs.HasKey("welcome-url"));
  EXPECT_FALSE(prefs.HasKey("language"));
  EXPECT_FALSE(prefs.HasKey("installer_id"));
}

TEST(ExperimentListsTest, OnlyFeaturesAwayFromTheirDefaultAreChanged) {
  const FeatureDefinition& first = GetInstallerFeatures()[0];
  base::FeatureRegistry registry;
  RegisterInstallerFeatures(&registry);
  base::ListValue flipped;
  // "@1" stands for enabled and "@2" for disabled, as the loop below checks. The first feature
  // gets the state opposite to its default: if it is on by default, the reader is given its name
  // with "@2".
  flipped.AppendString(std::string(first.name) + (IsFeatureEnabledByDefault(first) ? "@2" : "@1"));
  base::ListFeatureReader reader(flipped);
  registry.Initialize(&reader);

  base::ListValue changed;
  base::ListValue all;
  BuildExperimentLists(registry, &changed, &all);
  ASSERT_EQ(all.size(), GetInstallerFeatures().size());
  const std::string entry = all[0].GetString();
  // The override takes effect only if the feature may be overridden in this stream. Otherwise the
  // first feature keeps its default and nothing counts as changed.
  if (IsFeatureOverridableInStream(first)) {
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].GetString(), entry);
  } else {
    EXPECT_TRUE(changed.empty());
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const FeatureDefinition& feature = GetInstallerFeatures()[i];
    const bool enabled = registry.IsEnabled(feature.name);
    EXPECT_EQ(all[i].GetString(), std::string(feature.name) + (enabled ? "@1" : "@2"));
  }
}

TEST_F(StatusAndPrefsStepsTest, TrackingDataIsStoredOnlyWhenThereIsSome) {
  const base::FilePath file = context_->install_folder.Append(kServerTrackingDataFileName);
  InstallTrackingDataStep step(context_.get());
  // Without data the step succeeds and leaves no file, not even an empty one.
  EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);
  EXPECT_FALSE(base::PathExists(file));
  context_->tracking.SetString("utm.medium", "test");
  EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);
  std::string text;
  ASSERT_TRUE(base::ReadFileToString(file, &text));
  EXPECT_EQ(text, context_->tracking.Serialize());
}

}  // namespace
}  // namespace installer
