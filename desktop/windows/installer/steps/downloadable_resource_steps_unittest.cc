#include "desktop/windows/installer/steps/downloadable_resource_steps.h"

#include <gtest/gtest.h>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "desktop/windows/installer/common/downloadable_resources.h"
#include "desktop/windows/installer/service/installation_file_names.h"
#include "desktop/windows/installer/steps/fake_step_context.h"

namespace installer {
namespace {

class DownloadableResourceStepsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    context_.package_folder = temp_.GetPath();
    context_.version_folder = temp_.GetPath();
  }

  base::FilePath PathOf(const DownloadableResource& resource) {
    return temp_.GetPath().Append(ResourceRelativePath(resource));
  }

  void WriteResource(const DownloadableResource& resource, std::string_view content) {
    ASSERT_TRUE(base::CreateDirectory(PathOf(resource).DirName()));
    ASSERT_TRUE(base::WriteFile(PathOf(resource), content));
  }

  StepResult Run(InstallerStep* step) {
    StepResult result;
    step->Run(&result, 0);
    return result;
  }

  base::ScopedTempDir temp_;
  FakeStepContext context_;
};

TEST_F(DownloadableResourceStepsTest, MinimalPackageMayLackPacksButNotCarryWrongOnes) {
  const DownloadableResource& german = GetDownloadableResources()[2 * 7];
  WriteResource(german, "not the shipped pack");
  VerifyDownloadableResourcesStep step(&context_);
  // A full package is trusted as a whole.
  EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);

  context_.minimal_package = true;
  StepResult result = Run(&step);
  EXPECT_EQ(result.status, StepResult::kStepFailed);
  EXPECT_EQ(result.error.path, PathOf(german).value());
  EXPECT_TRUE(result.error.message.starts_with("Downloadable resource checksum validation error: "))
      << result.error.message;

  ASSERT_TRUE(base::DeleteFile(PathOf(german)));
  EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);
}

TEST_F(DownloadableResourceStepsTest, MarkerGoesOnlyWhenEveryPackIsThere) {
  const base::FilePath marker = temp_.GetPath().Append(kMinimalInstallMarkerFileName);
  ASSERT_TRUE(base::WriteFile(marker, ""));
  DeleteMinimalInstallFileStep step(&context_);
  auto resources = GetDownloadableResources();
  for (size_t i = 1; i < resources.size(); ++i) WriteResource(resources[i], "pack");
  EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);
  EXPECT_TRUE(base::PathExists(marker));

  WriteResource(resources[0], "pack");
  EXPECT_EQ(Run(&step).status, StepResult::kStepSucceeded);
  EXPECT_FALSE(base::PathExists(marker));
  // The removal is part of the run's transaction.
  context_.transaction.RollbackAll();
  EXPECT_TRUE(base::PathExists(marker));
}

}  // namespace
}  // namespace installer
