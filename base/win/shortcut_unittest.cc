#include "base/win/shortcut.h"

#include <gtest/gtest.h>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/win/scoped_com_initializer.h"

namespace base::win {
namespace {

class ShortcutTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.Succeeded());
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    target_ = temp_.GetPath().Append(L"app.exe");
    ASSERT_TRUE(WriteFile(target_, "MZ"));
    link_ = temp_.GetPath().Append(L"App.lnk");
  }

  ScopedCOMInitializer com_;
  ScopedTempDir temp_;
  FilePath target_, link_;
};

TEST_F(ShortcutTest, CreateThenReadBack) {
  ShortcutProperties properties;
  properties.target = target_;
  properties.arguments = L"--flag \"quoted arg\"";
  properties.description = L"The app";
  properties.working_dir = temp_.GetPath();
  properties.icon = target_;
  properties.icon_index = 2;
  properties.app_id = L"Tarna.Test.App";
  ASSERT_TRUE(CreateOrUpdateShortcutLink(link_, properties, ShortcutOperation::kCreateAlways));

  ShortcutProperties read;
  ASSERT_TRUE(ResolveShortcutProperties(link_, &read));
  EXPECT_TRUE(FilePath::CompareEqualIgnoreCase(read.target->value(), target_.value()));
  EXPECT_EQ(read.arguments, properties.arguments);
  EXPECT_EQ(read.description, properties.description);
  EXPECT_EQ(read.working_dir, properties.working_dir);
  EXPECT_EQ(read.icon_index, 2);
  // Where the system can read the id back, it is the one written.
  if (read.app_id) {
    EXPECT_EQ(read.app_id, properties.app_id);
  }

  FilePath target;
  std::wstring args;
  ASSERT_TRUE(ResolveShortcut(link_, &target, &args));
  EXPECT_TRUE(FilePath::CompareEqualIgnoreCase(target.value(), target_.value()));
  EXPECT_EQ(args, L"--flag \"quoted arg\"");
}

TEST_F(ShortcutTest, OperationsRespectWhatExists) {
  ShortcutProperties properties;
  properties.target = target_;
  // Replacing or updating needs a shortcut to be there.
  EXPECT_FALSE(CreateOrUpdateShortcutLink(link_, properties, ShortcutOperation::kReplaceExisting));
  EXPECT_FALSE(CreateOrUpdateShortcutLink(link_, properties, ShortcutOperation::kUpdateExisting));
  EXPECT_FALSE(PathExists(link_));

  properties.arguments = L"--first";
  properties.description = L"kept";
  ASSERT_TRUE(CreateOrUpdateShortcutLink(link_, properties, ShortcutOperation::kCreateAlways));

  ShortcutProperties update;
  update.arguments = L"--second";
  ASSERT_TRUE(CreateOrUpdateShortcutLink(link_, update, ShortcutOperation::kUpdateExisting));
  ShortcutProperties read;
  ASSERT_TRUE(ResolveShortcutProperties(link_, &read));
  EXPECT_EQ(read.arguments, L"--second");
  EXPECT_EQ(read.description, L"kept");
  EXPECT_TRUE(FilePath::CompareEqualIgnoreCase(read.target->value(), target_.value()));

  ShortcutProperties replacement;
  replacement.target = target_;
  ASSERT_TRUE(CreateOrUpdateShortcutLink(link_, replacement, ShortcutOperation::kReplaceExisting));
  ASSERT_TRUE(ResolveShortcutProperties(link_, &read));
  EXPECT_EQ(read.arguments, L"");
  EXPECT_EQ(read.description, L"");

  FilePath target;
  EXPECT_FALSE(ResolveShortcut(temp_.GetPath().Append(L"missing.lnk"), &target, nullptr));
}

}  // namespace
}  // namespace base::win
