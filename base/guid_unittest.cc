/*
 * Checks generated GUIDs with the validator, and the validator with fixed texts.
 */
#include "base/guid.h"

#include <gtest/gtest.h>

#include <set>

namespace base {
namespace {

TEST(GuidTest, GeneratesDistinctLowerCaseVersion4Guids) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string guid = GenerateGUID();
    ASSERT_TRUE(IsValidGUID(guid)) << guid;
    // Index 14 begins the third group, which holds the version, and index 19 the fourth, which
    // holds the variant.
    EXPECT_EQ(guid[14], '4') << guid;
    EXPECT_NE(std::string("89ab").find(guid[19]), std::string::npos) << guid;
    EXPECT_EQ(guid.find_first_of("ABCDEF"), std::string::npos) << guid;
    EXPECT_TRUE(seen.insert(guid).second) << guid;
  }
}

TEST(GuidTest, RecognisesTheTextForm) {
  EXPECT_TRUE(IsValidGUID("0F8FAD5B-D9CB-469F-A165-70867728950E"));
  // In turn: empty, one digit short, in braces, first hyphen one place late, and a last letter
  // that is not hex.
  for (const char* bad :
       {"", "0f8fad5b-d9cb-469f-a165-70867728950", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
        "0f8fad5bd-9cb-469f-a165-70867728950e", "0f8fad5b-d9cb-469f-a165-70867728950g"})
    EXPECT_FALSE(IsValidGUID(bad)) << bad;
}

}  // namespace
}  // namespace base
