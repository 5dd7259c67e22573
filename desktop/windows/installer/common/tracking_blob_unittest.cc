#include "desktop/windows/installer/common/tracking_blob.h"

#include <gtest/gtest.h>

#include "base/base64.h"

namespace installer {
namespace {

std::string Decode(const std::string& text) {
  std::string trimmed = text.substr(0, text.find(' '));
  std::string decoded;
  EXPECT_TRUE(base::Base64Decode(trimmed, &decoded)) << text;
  return decoded;
}

TEST(TrackingBlobTest, FreshBlobIsEmpty) {
  TrackingBlob blob;
  EXPECT_FALSE(blob.HasData());
  EXPECT_EQ("", blob.Serialize());
}

TEST(TrackingBlobTest, TextIsDigestCommaJsonPaddedToEight) {
  TrackingBlob blob;
  blob.SetString("utm.medium", "x");
  EXPECT_FALSE(blob.HasData());
  const std::string text = blob.Serialize();
  EXPECT_EQ(0u, text.size() % 8);
  EXPECT_EQ(
      "065835c6fcbf71c89f8d6f7a86caf1962aedb51056b483dbac68667905df582f,"
      R"({"utm":{"medium":"x"}})",
      Decode(text));

  // Whatever the length of the content, the text comes in blocks of 8.
  for (std::string value; value.size() < 12; value += 'v') {
    blob.SetString("k", value);
    EXPECT_EQ(0u, blob.Serialize().size() % 8) << value.size();
  }
}

TEST(TrackingBlobTest, ParseRestoresTheMergedDictionary) {
  TrackingBlob sender;
  ASSERT_TRUE(sender.Parse(base::Base64Encode(R"({"utm":{"source":"web","medium":"old"}})")));
  EXPECT_TRUE(sender.HasData());
  sender.SetString("utm.medium", "mail");
  sender.SetString("uuid", "1234");

  for (const char* suffix : {"", "   ", "\r\n"}) {
    TrackingBlob receiver;
    ASSERT_TRUE(receiver.Parse(sender.Serialize() + suffix)) << suffix;
    EXPECT_TRUE(receiver.HasData());
    std::string value;
    ASSERT_TRUE(receiver.GetString("utm.medium", &value));
    EXPECT_EQ("mail", value);
    ASSERT_TRUE(receiver.GetString("utm.source", &value));
    EXPECT_EQ("web", value);
    EXPECT_FALSE(receiver.GetString("utm", &value));
    EXPECT_EQ(sender.Serialize(), receiver.Serialize());
  }
}

TEST(TrackingBlobTest, LocalValuesWinAndSurviveAParse) {
  TrackingBlob blob;
  blob.SetString("utm.medium", "local");
  ASSERT_TRUE(blob.Parse(base::Base64Encode(R"(x{"utm":{"medium":"server","term":"t"}})")));
  std::string value;
  ASSERT_TRUE(blob.GetString("utm.medium", &value));
  EXPECT_EQ("local", value);
  ASSERT_TRUE(blob.GetString("utm.term", &value));
  EXPECT_EQ("t", value);
  EXPECT_NE(std::string::npos,
            Decode(blob.Serialize()).find(R"({"utm":{"medium":"local","term":"t"}})"));
}

TEST(TrackingBlobTest, RefusedTextLeavesTheServerDictionary) {
  TrackingBlob blob;
  ASSERT_TRUE(blob.Parse(base::Base64Encode(R"({"a":"1"})")));
  const char* const kRefused[] = {
      "", "not base64!",
      "e30",  // "{}" without its padding
  };
  for (const char* text : kRefused) EXPECT_FALSE(blob.Parse(text)) << text;
  for (const char* decoded : {"no braces", "}{", "abc{", "abc}", "{\"a\":}", "{[1]}"})
    EXPECT_FALSE(blob.Parse(base::Base64Encode(decoded))) << decoded;
  std::string value;
  ASSERT_TRUE(blob.GetString("a", &value));
  EXPECT_EQ("1", value);
}

// Anyone can append tracking data to an installer; past the limit it is not
// taken, so it never swells a child's command line.
TEST(TrackingBlobTest, TextPastTheLimitIsIgnored) {
  // {"id":"..."} of 3 * n bytes is 4 * n characters of Base64.
  auto text_of = [](size_t json_length) {
    return base::Base64Encode(R"({"id":")" + std::string(json_length - 10, 'a') + R"("})");
  };
  const std::string longest = text_of(TrackingBlob::kMaxTextLength / 4 * 3);
  ASSERT_EQ(TrackingBlob::kMaxTextLength, longest.size());
  TrackingBlob blob;
  EXPECT_TRUE(blob.Parse(longest));
  EXPECT_TRUE(blob.HasData());
  TrackingBlob refused;
  EXPECT_FALSE(refused.Parse(text_of(TrackingBlob::kMaxTextLength / 4 * 3 + 3)));
  EXPECT_FALSE(refused.HasData());
}

}  // namespace
}  // namespace installer
