#include "desktop/windows/installer/steps/setup_file_and_protocol_handlers_step.h"

#include <memory>
#include <optional>
#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/service/json_installation_status_reader.h"
#include "desktop/windows/installer/service/json_installation_status_writer.h"
#include "desktop/windows/installer/service/os_services.h"
#include "desktop/windows/installer/steps/fake_step_context.h"
#include "gtest/gtest.h"

namespace installer {
namespace {

// What the stand-in services were asked to set up.
struct AssociationsCall {
  AssociationChoices choices;
  const InstallationStatus* status = nullptr;
};
std::optional<AssociationsCall> g_call;
// What the stand-in reports it wrote.
std::vector<RegistryKeyRecord> g_written;

class RecordingServices : public OsServicesImpl {
 public:
  void SetUpAssociations(const AssociationChoices& choices, const InstallationStatus* status,
                         InstallationStatus* written, Transaction*) override {
    g_call = AssociationsCall{choices, status};
    if (written) written->hkcu_keys = g_written;
  }
};

class SetupFileAndProtocolHandlersStepTest : public testing::Test {
 protected:
  SetupFileAndProtocolHandlersStepTest()
      : previous_(SetOsServicesFactory([]() -> std::unique_ptr<OsServices> {
          return std::make_unique<RecordingServices>();
        })) {
    g_call.reset();
    g_written.clear();
    EXPECT_TRUE(folder_.CreateUniqueTempDir());
    context_.install_folder = folder_.GetPath();
  }
  ~SetupFileAndProtocolHandlersStepTest() override { SetOsServicesFactory(previous_); }

  StepResult Run() {
    SetupFileAndProtocolHandlersStep step(&context_);
    StepResult result(StepResult::kStepFailed);
    step.Run(&result, 0);
    return result;
  }

  base::FilePath StatusFile() const {
    return folder_.GetPath().Append(kInstallationStatusFileName);
  }

  const OsServicesFactory previous_;
  base::ScopedTempDir folder_;
  FakeStepContext context_;
};

TEST_F(SetupFileAndProtocolHandlersStepTest, HandsTheRunsChoicesAndTheNewStatusToTheSystem) {
  context_.settings.associations.install_folder = base::FilePath(L"C:\\Tarna");
  context_.settings.associations.default_browser = true;
  context_.settings.associations.all_users = true;

  EXPECT_EQ(StepResult::kStepSucceeded, Run().status);
  ASSERT_TRUE(g_call);
  EXPECT_EQ(g_call->choices.install_folder.value(), L"C:\\Tarna");
  EXPECT_TRUE(g_call->choices.default_browser);
  EXPECT_TRUE(g_call->choices.all_users);
  EXPECT_FALSE(g_call->choices.copy_only);
  EXPECT_EQ(g_call->status, &context_.new_status);
  // Nothing written, nothing to store again.
  EXPECT_FALSE(base::PathExists(StatusFile()));
}

TEST_F(SetupFileAndProtocolHandlersStepTest, WhatIsWrittenIsStoredInTheStatusOnce) {
  // The stored status already holds a value that is written again.
  context_.new_status.hkcu_keys = {{-1, "Software\\Classes\\.htm", {{"REG_SZ", "", "Old"}}}};
  g_written = {{-1, "software\\classes\\.HTM", {{"REG_SZ", "", "TarnaSteady"}}},
               {-1, "Software\\Classes\\http", {{"REG_DWORD", "EditFlags", "00000002"}}}};

  EXPECT_EQ(StepResult::kStepSucceeded, Run().status);
  const std::vector<RegistryKeyRecord> expected = {
      {-1, "Software\\Classes\\.htm", {{"REG_SZ", "", "TarnaSteady"}}},
      {-1, "Software\\Classes\\http", {{"REG_DWORD", "EditFlags", "00000002"}}}};
  EXPECT_EQ(expected, context_.new_status.hkcu_keys);
  std::string text;
  ASSERT_TRUE(base::ReadFileToString(StatusFile(), &text));
  std::unique_ptr<InstallationStatus> stored =
      JsonInstallationStatusReader().Read(text, kStatusSourcePrimary);
  ASSERT_TRUE(stored);
  EXPECT_EQ(expected, stored->hkcu_keys);

  // A failed run takes the stored status back with the rest.
  context_.transaction.RollbackAll();
  EXPECT_FALSE(base::PathExists(StatusFile()));
}

}  // namespace
}  // namespace installer
