#include "crash_reporter/client_info_items.h"

#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace tarna {
namespace {

using crash_reporter::CrashKeyEntry;

CrashKeyEntry Entry(std::wstring_view name, std::wstring_view value) {
  CrashKeyEntry entry = {};
  std::wmemcpy(entry.name, name.data(), std::min(name.size(), CrashKeyEntry::kTextSize));
  std::wmemcpy(entry.value, value.data(), std::min(value.size(), CrashKeyEntry::kTextSize));
  return entry;
}

std::map<std::wstring, std::wstring> ItemsOf(const std::vector<CrashKeyEntry>& entries) {
  ClientInfoItems items(entries.data(), entries.size());
  std::map<std::wstring, std::wstring> result;
  items.ForEach(
      [&](const std::wstring& name, const std::wstring& value) { result.emplace(name, value); });
  return result;
}

TEST(ClientInfoItemsTest, JoinsChunksInNumericOrder) {
  auto items =
      ItemsOf({Entry(L"URL-10", L"ten"), Entry(L"URL-2", L"two/"), Entry(L"URL-1", L"one/"),
               Entry(L"URL-1", L"again"), Entry(L"ptype", L"installer")});
  EXPECT_EQ(
      (std::map<std::wstring, std::wstring>{{L"URL", L"one/two/ten"}, {L"ptype", L"installer"}}),
      items);
}

TEST(ClientInfoItemsTest, WhicheverOfPlainNameAndChunksComesFirstWins) {
  auto items = ItemsOf({Entry(L"plain", L"kept"), Entry(L"plain-1", L"dropped"),
                        Entry(L"chunked-1", L"kept"), Entry(L"chunked", L"dropped"),
                        Entry(L"twice", L"first"), Entry(L"twice", L"second")});
  EXPECT_EQ((std::map<std::wstring, std::wstring>{
                {L"plain", L"kept"}, {L"chunked", L"kept"}, {L"twice", L"first"}}),
            items);
}

TEST(ClientInfoItemsTest, NamesThatAreNotChunksStayAsTheyAre) {
  auto items = ItemsOf({Entry(L"-5", L"a"), Entry(L"trailing-", L"b"), Entry(L"x-1y", L"c"),
                        Entry(L"huge-99999999999999999999999", L"d")});
  EXPECT_EQ(4u, items.size());
  EXPECT_EQ(L"a", items[L"-5"]);
  EXPECT_EQ(L"d", items[L"huge-99999999999999999999999"]);
}

TEST(ClientInfoItemsTest, SkipsEntriesTheClientCouldNotHaveWritten) {
  const std::wstring full(CrashKeyEntry::kTextSize, L'a');  // No room for the NUL.
  auto items = ItemsOf({Entry(L"", L"empty name"), Entry(L"with space", L"x"),
                        Entry(L"quote\"", L"x"), Entry(L"wide\x100", L"x"),
                        Entry(L"latin\xE9", L"x"), Entry(full, L"x"), Entry(L"unterminated", full),
                        Entry(L"unspecified-crash-key", L"x"), Entry(L"ok.name_1", L"kept")});
  EXPECT_EQ((std::map<std::wstring, std::wstring>{{L"ok.name_1", L"kept"}}), items);
}

TEST(ClientInfoItemsTest, GetAnswersEmptyForMissingNames) {
  std::vector<CrashKeyEntry> entries = {Entry(L"ptype", L"installer")};
  ClientInfoItems items(entries.data(), entries.size());
  EXPECT_EQ(L"installer", items.Get("ptype"));
  EXPECT_EQ(L"", items.Get("prod"));
}

}  // namespace
}  // namespace tarna
