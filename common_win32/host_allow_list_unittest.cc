/*
 * Pins the matching rules with a table of hosts against one fixed list, then the two ways a list
 * admits every host.
 */
#include "common_win32/host_allow_list.h"

#include <gtest/gtest.h>

namespace common_win32 {
namespace {

TEST(HostAllowListTest, SuffixesAndWholeLabels) {
  const std::vector<std::wstring> allowed = {L".tarna.example", L"localhost", L"127.0.0.1"};
  struct Case {
    const wchar_t* host;
    bool allowed;
  } const cases[] = {
      {L"dl.tarna.example", true},
      {L"a.b.tarna.example", true},
      {L"tarna.example", false},  // The suffix's own dot is part of it.
      {L"eviltarna.example", false},
      {L"tarna.example.evil", false},
      {L"localhost", true},
      {L"a.localhost", true},
      {L"evillocalhost", false},
      {L"localhost.evil", false},
      {L"127.0.0.1", true},
      {L"1127.0.0.1", false},
      {L"host", false},  // Shorter than every entry.
      {L"", false},
      {L"DL.TARNA.EXAMPLE", false},
  };
  // The host streamed on failure names the row, since every row shares this one line.
  for (const Case& c : cases) EXPECT_EQ(IsHostAllowed(c.host, allowed), c.allowed) << c.host;
}

TEST(HostAllowListTest, EmptyListOrEmptyEntryAllowsEverything) {
  EXPECT_TRUE(IsHostAllowed(L"anywhere.example", {}));
  // The suffix entry does not match this host, so the result rests on the empty entry after it.
  EXPECT_TRUE(IsHostAllowed(L"anywhere.example", {L".tarna.example", L""}));
}

}  // namespace
}  // namespace common_win32
