#include "base/win/newer_windows_functions.h"

#include <string>

#include "gtest/gtest.h"

namespace base::win {
namespace {

// Paths are compared with it everywhere, so where Windows lacks the ordinal
// comparison its stand-in must order every pair as Windows would.
TEST(NewerWindowsFunctionsTest, OrdinalComparisonByCharactersAgreesWithWindows) {
  struct Case {
    const wchar_t* first;
    const wchar_t* second;
  };
  constexpr Case kCases[] = {
      {L"C:\\Program Files", L"c:\\program files"},
      {L"abc", L"abd"},
      {L"abc", L"ab"},
      {L"", L"a"},
      {L"\u00e9t\u00e9", L"\u00c9T\u00c9"},            // Letters beyond ASCII.
      {L"\u0434\u043e\u043c", L"\u0414\u041e\u041c"},  // Cyrillic.
      {L"_x", L"Ax"},  // '_' lies between the upper and the lower case letters.
      {L"[", L"a"},
  };
  for (const Case& c : kCases) {
    for (BOOL ignore_case : {FALSE, TRUE}) {
      SCOPED_TRACE(testing::Message()
                   << std::wstring(c.first) << L" / " << c.second << L" " << ignore_case);
      EXPECT_EQ(::CompareStringOrdinal(c.first, -1, c.second, -1, ignore_case),
                CompareStringOrdinalByCharacters(c.first, -1, c.second, -1, ignore_case));
      EXPECT_EQ(::CompareStringOrdinal(c.second, -1, c.first, -1, ignore_case),
                CompareStringOrdinalByCharacters(c.second, -1, c.first, -1, ignore_case));
    }
  }
  // Lengths given rather than ended by a null.
  EXPECT_EQ(CSTR_EQUAL, CompareStringOrdinalByCharacters(L"abcX", 3, L"ABCY", 3, TRUE));
}

}  // namespace
}  // namespace base::win
