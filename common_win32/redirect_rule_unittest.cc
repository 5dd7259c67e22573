/*
 * Runs CheckRedirect over a table of answering URLs and Locations and compares the verdict and,
 * where the row gives one, the resulting URL. The rows cover absolute, path-relative,
 * root-relative and scheme-relative targets, the drop from HTTPS, foreign hosts, other schemes, an
 * empty Location and the redirect limit. A second test shows that an empty allow-list lifts the
 * host rule but not the HTTPS rule.
 */
#include "common_win32/redirect_rule.h"

#include <gtest/gtest.h>

namespace common_win32 {
namespace {

TEST(RedirectRuleTest, TargetsThatAreFollowedAndRefused) {
  const std::vector<std::wstring> allowed = {L".tarna.example", L"localhost"};
  struct Case {
    const wchar_t* from;
    const wchar_t* location;
    // Redirects already followed: 9 is the last value that passes, kMaxRedirects the first
    // refused.
    int followed;
    RedirectVerdict verdict;
    const wchar_t* url;
  } const cases[] = {
      {L"https://dl.tarna.example/a/b", L"https://cdn.tarna.example/c", 0, RedirectVerdict::kFollow,
       L"https://cdn.tarna.example/c"},
      {L"https://dl.tarna.example/a/b?x=1", L"c?y=2", 0, RedirectVerdict::kFollow,
       L"https://dl.tarna.example/a/c?y=2"},
      {L"https://dl.tarna.example/a/b", L"/c", 9, RedirectVerdict::kFollow,
       L"https://dl.tarna.example/c"},
      {L"http://localhost:8080/a", L"https://localhost:8443/a", 0, RedirectVerdict::kFollow,
       L"https://localhost:8443/a"},
      {L"http://localhost/a", L"http://localhost/b", 0, RedirectVerdict::kFollow,
       L"http://localhost/b"},
      // Once HTTPS, always HTTPS: also to the same host, also relative to
      // the scheme.
      {L"https://localhost/a", L"http://localhost/a", 0, RedirectVerdict::kLeavesHttps,
       L"http://localhost/a"},
      {L"https://dl.tarna.example/a", L"http://dl.tarna.example:443/a", 0,
       RedirectVerdict::kLeavesHttps, L"http://dl.tarna.example:443/a"},
      {L"https://localhost/a", L"HTTP://localhost/a", 0, RedirectVerdict::kLeavesHttps, nullptr},
      {L"https://localhost/a", L"//evil.example/a", 0, RedirectVerdict::kHostNotAllowed,
       L"https://evil.example/a"},
      {L"http://localhost/a", L"http://evillocalhost/a", 0, RedirectVerdict::kHostNotAllowed,
       L"http://evillocalhost/a"},
      {L"http://localhost/a", L"ftp://localhost/a", 0, RedirectVerdict::kNotWeb,
       L"ftp://localhost/a"},
      {L"http://localhost/a", L"file:///C:/windows/win.ini", 0, RedirectVerdict::kNotWeb, nullptr},
      {L"http://localhost/a", L"", 0, RedirectVerdict::kUnreadable, L""},
      {L"http://localhost/a", L"http://localhost/b", kMaxRedirects, RedirectVerdict::kTooMany,
       L"http://localhost/b"},
  };
  for (const Case& c : cases) {
    const Redirect redirect = CheckRedirect(c.from, c.location, allowed, c.followed);
    // EXPECT rather than ASSERT, so one failing row does not hide the rest.
    EXPECT_EQ(redirect.verdict, c.verdict) << c.from << " -> " << c.location;
    // Null leaves the URL unchecked; comparing a wstring with a null pointer would be undefined.
    if (c.url) {
      EXPECT_EQ(redirect.url, c.url) << c.location;
    }
  }
}

TEST(RedirectRuleTest, AnEmptyListStillKeepsHttps) {
  EXPECT_EQ(CheckRedirect(L"https://a.example/", L"https://b.example/", {}, 0).verdict,
            RedirectVerdict::kFollow);
  // The HTTPS test comes before the host test and does not read the list, so no list can switch it
  // off.
  EXPECT_EQ(CheckRedirect(L"https://a.example/", L"http://b.example/", {}, 0).verdict,
            RedirectVerdict::kLeavesHttps);
}

}  // namespace
}  // namespace common_win32
