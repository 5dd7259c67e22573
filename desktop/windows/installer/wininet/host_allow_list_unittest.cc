#include "desktop/windows/installer/wininet/host_allow_list.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

TEST(HostAllowListTest, SuffixesAndWholeLabels) {
  const std::vector<std::wstring> allowed = {L".tarna.example", L"localhost", L"127.0.0.1"};
  struct Case {
    const wchar_t* host;
    bool allowed;
  } const cases[] = {
      {L"dl.tarna.example", true},    {L"a.b.tarna.example", true}, {L"eviltarna.example", false},
      {L"tarna.example.evil", false}, {L"localhost", true},         {L"cdn.localhost", true},
      {L"evillocalhost", false},      {L"localhost.evil", false},   {L"127.0.0.1", true},
      {L"1127.0.0.1", false},         {L"LOCALHOST", false},        {L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHostAllowed(c.host, allowed), c.allowed) << c.host;
}

TEST(HostAllowListTest, EmptyListOrEmptyEntryAllowsAll) {
  EXPECT_TRUE(IsHostAllowed(L"anything.example", {}));
  EXPECT_TRUE(IsHostAllowed(L"anything.example", {L"localhost", L""}));
}

}  // namespace
}  // namespace installer
