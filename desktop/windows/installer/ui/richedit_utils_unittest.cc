#include "desktop/windows/installer/ui/richedit_utils.h"

#include <string>

#include "gtest/gtest.h"

namespace installer {
namespace {

TEST(RichEditLinksTest, AnchorsBecomeMarkersAndLinkRanges) {
  struct Case {
    const wchar_t* text;
    const wchar_t* marked;
    const wchar_t* visible;
    size_t link_count;
  } const cases[] = {
      {L"No links here.", L"No links here.", L"No links here.", 0},
      {L"Read <a href=\"tos\">the terms</a> first.", L"Read $1tos$2the terms$3 first.",
       L"Read the terms first.", 1},
      // Without a target the markers still come in threes.
      {L"<a name=\"x\">here</a>", L"$1$2here$3", L"here", 1},
      {L"<a href=\"a\">one</a>, <a href=\"b\">two</a>", L"$1a$2one$3, $1b$2two$3", L"one, two", 2},
      // An anchor that never ends is text, not a half-open field.
      {L"Broken <a href=\"x\" and more", L"Broken <a href=\"x\" and more",
       L"Broken <a href=\"x\" and more", 0},
      {L"<a href=\"x\">no end", L"<a href=\"x\">no end", L"<a href=\"x\">no end", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: " << std::string(c.text, c.text + wcslen(c.text)));
    EXPECT_EQ(MarkLinks(c.text), c.marked);
    LinkedText linked = ParseLinks(c.text);
    EXPECT_EQ(linked.visible, c.visible);
    EXPECT_EQ(linked.links.size(), c.link_count);
  }
}

TEST(RichEditLinksTest, LinkRangesNameTheirTargets) {
  LinkedText linked =
      ParseLinks(L"Go to <a href=\"home\">the site</a> or <a href=\"tos\">terms</a>");
  ASSERT_EQ(linked.links.size(), 2u);
  EXPECT_EQ(
      linked.visible.substr(linked.links[0].start, linked.links[0].end - linked.links[0].start),
      L"the site");
  EXPECT_EQ(linked.links[0].target, L"home");
  EXPECT_EQ(
      linked.visible.substr(linked.links[1].start, linked.links[1].end - linked.links[1].start),
      L"terms");
  EXPECT_EQ(linked.links[1].target, L"tos");
}

}  // namespace
}  // namespace installer
