#include "desktop/windows/installer/common/taskband_utils_impl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/test/child_main.h"
#include "base/win/registry.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/scoped_handle.h"
#include "desktop/windows/installer/service/product_names.h"

namespace installer {
namespace {

// The taskbar helper of these tests is this test program itself, started
// under the helper's name as the child main below: it leaves a mark beside
// the shortcut it was given, saying whether it could move its own program
// (which a held program cannot be), and succeeds only for a shortcut whose
// name says it can be pinned.
constexpr wchar_t kPinnable[] = L"pinnable.lnk";
constexpr wchar_t kUnpinnable[] = L"refused.lnk";
constexpr wchar_t kRanMark[] = L".ran";
constexpr UINT kRefusedExitCode = 1;

CHILD_MAIN(TaskbandHelper) {
  const std::vector<std::wstring>& args = base::CommandLine::ForCurrentProcess()->GetArgs();
  base::FilePath self;
  if (args.size() != 1 || !base::PathService::Get(base::FILE_EXE, &self)) return 2;
  const base::FilePath moved(self.value() + L".moved");
  const bool held = !::MoveFileW(self.value().c_str(), moved.value().c_str());
  if (!held) ::MoveFileW(moved.value().c_str(), self.value().c_str());
  if (!base::WriteFile(base::FilePath(args[0] + kRanMark), held ? "held" : "not held")) return 2;
  // A refusal is an exit code, as from the real helper.
  return base::EndsWith(args[0], kPinnable) ? 0 : kRefusedExitCode;
}

constexpr int64_t kMicrosecondsPerDay = 24LL * 60 * 60 * 1'000'000;
constexpr int64_t kMicrosecondsFrom1601To1970 = 11'644'473'600LL * 1'000'000;

int64_t Now() {
  using std::chrono::microseconds;
  return std::chrono::duration_cast<microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
             .count() +
         kMicrosecondsFrom1601To1970;
}

class TaskbandUtilsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.Succeeded());
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    temp_folder_ = temp_dir_.GetPath().Append(L"temp");
    helper_folder_ = temp_dir_.GetPath().Append(L"version");
    ASSERT_TRUE(base::CreateDirectory(temp_folder_));
    ASSERT_TRUE(base::CreateDirectory(helper_folder_));
    ASSERT_TRUE(base::PathService::Override(base::DIR_TEMP, temp_folder_));
    base::FilePath self;
    ASSERT_TRUE(base::PathService::Get(base::FILE_EXE, &self));
    for (const wchar_t* name : {L"setup_helper.exe", L"setup_helper_64.exe"})
      ASSERT_TRUE(base::CopyFile(self, helper_folder_.Append(name)));
    ASSERT_EQ(key_.Create(HKEY_CURRENT_USER, GetProductRegistryKey().c_str(), KEY_ALL_ACCESS),
              ERROR_SUCCESS);
    key_.DeleteValue(GetLastPinValueName().c_str());
  }

  void TearDown() override {
    base::PathService::RemoveOverride(base::DIR_TEMP);
    key_.DeleteValue(GetLastPinValueName().c_str());
  }

  base::FilePath Shortcut(const wchar_t* name) { return temp_dir_.GetPath().Append(name); }
  bool HelperRan(const wchar_t* name) {
    return base::PathExists(base::FilePath(Shortcut(name).value() + kRanMark));
  }
  // Whether the helper found its program held against changes while it ran.
  bool HelperWasHeld(const wchar_t* name) {
    std::string mark;
    return base::ReadFileToString(base::FilePath(Shortcut(name).value() + kRanMark), &mark) &&
           mark == "held";
  }
  bool HelperLeftBehind() { return base::PathExists(temp_folder_.Append(L"explorer.exe")); }

  void WriteRecord(const std::wstring& text) {
    ASSERT_EQ(key_.WriteValue(GetLastPinValueName().c_str(), text.c_str()), ERROR_SUCCESS);
  }
  std::wstring Record() {
    std::wstring text;
    key_.ReadValue(GetLastPinValueName().c_str(), &text);
    return text;
  }
  static std::wstring DaysAgo(int days) {
    return base::ASCIIToWide(std::to_string(Now() - days * kMicrosecondsPerDay));
  }
  // Whether |text| is a record written within the last minute.
  static bool IsFresh(const std::wstring& text) {
    int64_t value = 0;
    return base::StringToInt64(base::WideToASCII(text), &value) &&
           Now() - value < 60LL * 1'000'000 && value <= Now();
  }

  base::win::ScopedCOMInitializer com_;
  base::test::ScopedChildMain helper_{"TaskbandHelper"};
  base::ScopedTempDir temp_dir_;
  base::FilePath temp_folder_;
  base::FilePath helper_folder_;
  base::win::RegKey key_;
  TaskbandUtilsImpl windows10_{base::win::VERSION_WIN10};
};

// The temporary folder is the user's while an all-users installation runs
// this elevated: what runs there is held from its check to its end.
TEST_F(TaskbandUtilsTest, FromWindows10TheHelperPinsUnderTheShellsNameAndIsRemoved) {
  EXPECT_TRUE(windows10_.PinToTaskbar(helper_folder_, Shortcut(kPinnable), kPinAlways));
  EXPECT_TRUE(HelperRan(kPinnable));
  EXPECT_TRUE(HelperWasHeld(kPinnable));
  EXPECT_FALSE(HelperLeftBehind());

  EXPECT_FALSE(windows10_.PinToTaskbar(helper_folder_, Shortcut(kUnpinnable), kPinAlways));
  EXPECT_TRUE(HelperRan(kUnpinnable));
  EXPECT_FALSE(HelperLeftBehind());

  // A previous helper that cannot be removed (someone holds it) is not run,
  // and is left as it is.
  const base::FilePath planted = temp_folder_.Append(L"explorer.exe");
  ASSERT_TRUE(base::WriteFile(planted, "someone else's"));
  {
    const base::win::ScopedFileHandle in_use = base::HoldFileUnchanged(planted);
    ASSERT_TRUE(in_use.is_valid());
    EXPECT_FALSE(windows10_.PinToTaskbar(helper_folder_, Shortcut(kPinnable), kPinAlways));
  }
  std::string planted_text;
  EXPECT_TRUE(base::ReadFileToString(planted, &planted_text) && planted_text == "someone else's");
  ASSERT_TRUE(base::DeleteFile(planted));

  // A helper that cannot be copied is not run.
  EXPECT_FALSE(windows10_.PinToTaskbar(temp_dir_.GetPath().Append(L"no helpers"),
                                       Shortcut(kPinnable), kPinAlways));
}

TEST_F(TaskbandUtilsTest, BeforeWindows10AFailedPinVerbIsTheEnd) {
  // The shell's verb cannot pin a shortcut that does not exist.
  TaskbandUtilsImpl windows81(base::win::VERSION_WIN8_1);
  EXPECT_FALSE(windows81.PinToTaskbar(helper_folder_, Shortcut(kPinnable), kPinAlways));
  EXPECT_FALSE(HelperRan(kPinnable));
}

TEST_F(TaskbandUtilsTest, TwiceAYearPinStartsItsPeriodAndThenWaitsItOut) {
  struct Case {
    const char* what;
    std::wstring record;  // Empty: none.
    bool pinned;
    bool record_renewed;
  };
  const Case cases[] = {
      {"no record", L"", false, true},
      {"181 days old", DaysAgo(181), false, false},
      {"183 days old", DaysAgo(183), true, true},
      {"in the future", DaysAgo(-3), false, true},
      {"zero", L"0", false, true},
      {"not a number", L"yesterday", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    key_.DeleteValue(GetLastPinValueName().c_str());
    if (!c.record.empty()) WriteRecord(c.record);

    EXPECT_EQ(windows10_.PinToTaskbar(helper_folder_, Shortcut(kPinnable), kPinTwiceAYear),
              c.pinned);
    EXPECT_EQ(HelperRan(kPinnable), c.pinned);
    if (c.record_renewed) {
      EXPECT_TRUE(IsFresh(Record())) << Record();
    } else {
      EXPECT_EQ(Record(), c.record);
    }
    base::DeleteFile(base::FilePath(Shortcut(kPinnable).value() + kRanMark));
  }

  // A pin that is due but fails leaves the record as it was, so the next
  // installation tries again.
  WriteRecord(DaysAgo(183));
  EXPECT_FALSE(windows10_.PinToTaskbar(helper_folder_, Shortcut(kUnpinnable), kPinTwiceAYear));
  EXPECT_FALSE(IsFresh(Record()));
}

}  // namespace
}  // namespace installer
