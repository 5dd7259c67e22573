#include "base/base64.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Base64Test, KnownAnswersRoundTrip) {
  // RFC 4648, section 10, and a binary string with every byte value.
  struct {
    std::string_view plain;
    std::string_view encoded;
  } const kCases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string_view("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.encoded, Base64Encode(c.plain));
    std::string decoded;
    EXPECT_TRUE(Base64Decode(c.encoded, &decoded)) << c.encoded;
    EXPECT_EQ(c.plain, decoded);
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  std::string decoded;
  EXPECT_TRUE(Base64Decode(Base64Encode(all), &decoded));
  EXPECT_EQ(all, decoded);
}

TEST(Base64Test, DecodeRefusesInvalidText) {
  const std::string_view kInvalid[] = {
      "Zg",            // unpadded
      "Zg=",           // short padding
      "Z===",          // too much padding
      "Zm9v\n",        // line break
      " Zm9v",         // blank
      "Zm9v-_==",      // URL-safe alphabet
      "Zm=v",          // padding inside
      "Zm9vYg==Zm9v",  // data after padding
      std::string_view("Zm\0v", 4),
  };
  for (std::string_view text : kInvalid) {
    std::string decoded = "stale";
    EXPECT_FALSE(Base64Decode(text, &decoded)) << text;
    EXPECT_TRUE(decoded.empty());
  }
}

}  // namespace
}  // namespace base
