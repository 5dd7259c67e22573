#include "common_win32/der.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace common_win32 {
namespace {

TEST(DerReaderTest, ReadsElementsInTurnAndOnlyWithinTheirBytes) {
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    std::optional<size_t> content;  // Its length; nothing when it is refused.
  } cases[] = {
      {"short form", {0x30, 0x02, 0x05, 0x00}, 2},
      {"long form", {0x04, 0x81, 0x01, 0xAA}, 1},
      {"two length bytes", {0x04, 0x82, 0x00, 0x01, 0xAA}, 1},
      {"empty content", {0x05, 0x00}, 0},
      {"content past the end", {0x30, 0x03, 0x05, 0x00}, std::nullopt},
      {"long length past the end", {0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA}, std::nullopt},
      {"indefinite length", {0x30, 0x80, 0x00, 0x00}, std::nullopt},
      {"five length bytes", {0x04, 0x85, 0x00, 0x00, 0x00, 0x00, 0x01, 0xAA}, std::nullopt},
      {"length bytes cut off", {0x04, 0x82, 0x00}, std::nullopt},
      {"tag alone", {0x30}, std::nullopt},
  };
  for (const auto& c : cases) {
    DerReader reader(c.bytes);
    std::optional<DerElement> element = reader.Next();
    ASSERT_EQ(element.has_value(), c.content.has_value()) << c.what;
    if (!element) continue;
    EXPECT_EQ(element->tag, c.bytes[0]) << c.what;
    EXPECT_EQ(element->content.size(), *c.content) << c.what;
    EXPECT_EQ(element->whole.size(), c.bytes.size()) << c.what;
    EXPECT_TRUE(reader.AtEnd()) << c.what;
  }
}

TEST(DerReaderTest, ATagThatIsNotAskedForLeavesThePosition) {
  const std::vector<BYTE> bytes = {0x02, 0x01, 0x07, 0x31, 0x00};
  DerReader reader(bytes);
  EXPECT_FALSE(reader.Next(kDerSet));
  EXPECT_TRUE(reader.Next(kDerInteger));
  EXPECT_TRUE(reader.Next(kDerSet));
  EXPECT_TRUE(reader.AtEnd());
  // One element and nothing after it, or nothing.
  EXPECT_TRUE(ReadOnlyDerElement({bytes.data() + 3, 2}, kDerSet));
  EXPECT_FALSE(ReadOnlyDerElement(bytes, kDerInteger));
}

}  // namespace
}  // namespace common_win32
