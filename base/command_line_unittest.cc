#include "base/command_line.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "base/strings/string_util.h"

namespace base {
namespace {

std::vector<std::wstring> SplitLikeWindows(const std::wstring& text) {
  int count = 0;
  std::unique_ptr<wchar_t*, decltype(&LocalFree)> argv(CommandLineToArgvW(text.c_str(), &count),
                                                       &LocalFree);
  std::vector<std::wstring> args;
  for (int i = 0; argv && i < count; ++i) args.emplace_back(argv.get()[i]);
  return args;
}

// Values that break naive quoting: blanks, quotes, backslashes before quotes
// and at the end, empty text, and text that looks like a switch.
constexpr const wchar_t* kHardValues[] = {
    L"plain",
    L"",
    L"with blank",
    L"C:\\Program Files\\Tarna\\",
    L"C:\\trailing\\\\",
    L"say \"hi\"",
    L"\\\"",
    L"a\\\\\"b",
    L"\"",
    L"tab\there",
    L"--not-a-switch",
    L"\x00e9\x00e8 \x65e5\x672c",
};

TEST(CommandLineTest, WrittenSwitchValuesReadBackThroughTheSystemSplitter) {
  for (const wchar_t* value : kHardValues) {
    CommandLine command_line(FilePath(L"C:\\Program Files\\Tarna\\setup.exe"));
    command_line.AppendSwitchNative("installfolder", value);
    command_line.AppendSwitch("silent");
    std::wstring text = command_line.GetCommandLineString();
    std::vector<std::wstring> argv = SplitLikeWindows(text);
    ASSERT_EQ(argv.size(), 3u) << text;
    EXPECT_EQ(argv[0], L"C:\\Program Files\\Tarna\\setup.exe");
    EXPECT_EQ(argv[1], std::wstring(L"--installfolder=") + value) << text;
    EXPECT_EQ(argv[2], L"--silent");

    CommandLine reread = CommandLine::FromString(text);
    EXPECT_EQ(reread.GetSwitchValueNative("installfolder"), value) << text;
    EXPECT_TRUE(reread.HasSwitch("silent"));
  }
}

TEST(CommandLineTest, WrittenArgumentsReadBackUnchanged) {
  CommandLine command_line(FilePath(L"C:\\a b\\tool.exe"));
  for (const wchar_t* value : kHardValues) command_line.AppendArg(value);
  std::vector<std::wstring> argv = SplitLikeWindows(command_line.GetCommandLineString());
  // An argument that looks like a switch is kept apart by "--".
  ASSERT_EQ(argv.size(), 2 + std::size(kHardValues));
  EXPECT_EQ(argv[1], L"--");
  for (size_t i = 0; i < std::size(kHardValues); ++i) EXPECT_EQ(argv[i + 2], kHardValues[i]);
  EXPECT_EQ(CommandLine::FromString(command_line.GetCommandLineString()).GetArgs().size(),
            std::size(kHardValues));
}

TEST(CommandLineTest, SwitchNamesIgnoreCaseAndPrefixes) {
  CommandLine command_line =
      CommandLine::FromString(L"setup.exe --Silent -LANGUAGE=de /installfolder=C:\\x arg");
  EXPECT_TRUE(command_line.HasSwitch("silent"));
  EXPECT_EQ(command_line.GetSwitchValueASCII("language"), "de");
  EXPECT_EQ(command_line.GetSwitchValuePath("InstallFolder").value(), L"C:\\x");
  EXPECT_EQ(command_line.GetArgs(), std::vector<std::wstring>{L"arg"});
  EXPECT_FALSE(command_line.HasSwitch("missing"));
  EXPECT_EQ(command_line.GetSwitchValueNative("missing"), L"");
}

TEST(CommandLineTest, CopiedSwitchesKeepWhetherTheyHadAValue) {
  CommandLine source = CommandLine::FromString(L"a.exe --bare --empty= --value=x");
  CommandLine target(FilePath(L"b.exe"));
  target.CopySwitchesFrom(source, {"bare", "empty", "value", "absent"});
  EXPECT_EQ(target.GetArgumentsString(), L"--bare --empty=\"\" --value=x");
  target.RemoveSwitch("empty");
  EXPECT_EQ(target.GetArgumentsString(), L"--bare --value=x");
}

// A log keeps an excerpt of each piece: one long value neither fills the
// line nor hides what follows it.
TEST(CommandLineTest, TheExcerptCutsEachLongPieceAndKeepsTheRest) {
  CommandLine command_line(FilePath(L"C:\\a.exe"));
  command_line.AppendSwitchASCII("blob", std::string(40000, 'x'));
  command_line.AppendSwitch("after");
  command_line.AppendArg(L"--arg");
  const std::string excerpt = command_line.GetCommandLineExcerpt();
  EXPECT_LT(excerpt.size(), 2 * kExcerptBytes);
  EXPECT_TRUE(excerpt.starts_with("\"C:\\a.exe\" --blob=xxx")) << excerpt;
  EXPECT_TRUE(excerpt.ends_with("... (40007 bytes) --after -- --arg")) << excerpt;
}

}  // namespace
}  // namespace base
