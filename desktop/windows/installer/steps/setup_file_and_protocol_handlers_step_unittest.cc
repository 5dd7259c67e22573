#include "desktop/windows/installer/steps/setup_file_and_protocol_handlers_step.h"

#include <memory>
#include <optional>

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

class RecordingServices : public OsServicesImpl {
 public:
  void SetUpAssociations(const AssociationChoices& choices,
                         const InstallationStatus* status) override {
    g_call = AssociationsCall{choices, status};
  }
};

TEST(SetupFileAndProtocolHandlersStepTest, HandsTheRunsChoicesAndTheNewStatusToTheSystem) {
  const OsServicesFactory previous = SetOsServicesFactory(
      []() -> std::unique_ptr<OsServices> { return std::make_unique<RecordingServices>(); });
  g_call.reset();
  FakeStepContext context;
  context.settings.associations.install_folder = base::FilePath(L"C:\\Tarna");
  context.settings.associations.default_browser = true;
  context.settings.associations.all_users = true;

  SetupFileAndProtocolHandlersStep step(&context);
  StepResult result(StepResult::kStepFailed);
  step.Run(&result, 0);
  SetOsServicesFactory(previous);

  EXPECT_EQ(StepResult::kStepSucceeded, result.status);
  ASSERT_TRUE(g_call);
  EXPECT_EQ(g_call->choices.install_folder.value(), L"C:\\Tarna");
  EXPECT_TRUE(g_call->choices.default_browser);
  EXPECT_TRUE(g_call->choices.all_users);
  EXPECT_FALSE(g_call->choices.copy_only);
  EXPECT_EQ(g_call->status, &context.new_status);
}

}  // namespace
}  // namespace installer
