/*
 * Checks the record format from both sides: records made with the Write methods are compared with
 * bytes put together by hand, and hand-made bytes are read back through PickleIterator. The
 * helpers turn records into strings and strings into records, so a test can build a sound or
 * damaged message by joining words and text. The later tests mix in words, headers and lengths
 * that the Write methods would not produce, and expect a definite result for each.
 */
#include "base/pickle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace base {
namespace {

constexpr std::string_view kSignature = ":Installer message:";

std::string Bytes(const Pickle& pickle) {
  return std::string(static_cast<const char*>(pickle.data()), pickle.size());
}

Pickle FromBytes(std::string_view bytes) { return Pickle(bytes.data(), bytes.size()); }

// Copies the value in the host's byte order, which matches the little-endian record on Windows.
std::string Word(uint32_t value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

// A message of the installer's wire format: signature, then type 8.
std::string SuccessMessage() {
  // The payload is 28 bytes: 4 for the count, 19 of text, 1 of padding and 4 for the type. The
  // header makes it 32.
  return Word(28) + Word(19) + std::string(kSignature) + std::string(1, '\0') + Word(8);
}

TEST(PickleTest, WritesTheWireLayout) {
  Pickle pickle;
  pickle.WriteString(kSignature);
  pickle.WriteInt(8);
  EXPECT_EQ(32u, pickle.size());
  EXPECT_EQ(SuccessMessage(), Bytes(pickle));

  Pickle fields;
  fields.WriteBool(true);
  fields.WriteString16(L"ab\u00e9");
  fields.WriteString("");
  // The payload is 4 + 4 + 8 + 4 = 20 bytes: three UTF-16 units take 6 bytes plus 2 of padding,
  // and the empty string is just its zero count. The explicit length 8 keeps the embedded zeros,
  // the first of which would otherwise end the literal.
  const std::string expected =
      Word(20) + Word(1) + Word(3) + std::string("a\0b\0\xe9\0\0\0", 8) + Word(0);
  EXPECT_EQ(expected, Bytes(fields));
}

TEST(PickleTest, ReadsBackWhatWasWritten) {
  Pickle pickle;
  pickle.WriteBool(false);
  pickle.WriteInt(std::numeric_limits<int>::min());
  pickle.WriteString("step \xc3\xa9");
  pickle.WriteString16(L"C:\\Program Files\\x");
  std::string long_text(1000, 'x');  // Grows the buffer beyond its first room.
  pickle.WriteString(long_text);

  // Through the wire and back.
  Pickle received = FromBytes(Bytes(pickle));
  PickleIterator it(received);
  // Starts as the opposite of the value written, so that a read that stores nothing is noticed.
  bool b = true;
  int i = 0;
  std::string s;
  std::wstring w;
  ASSERT_TRUE(it.ReadBool(&b));
  EXPECT_FALSE(b);
  ASSERT_TRUE(it.ReadInt(&i));
  EXPECT_EQ(std::numeric_limits<int>::min(), i);
  ASSERT_TRUE(it.ReadString(&s));
  EXPECT_EQ("step \xc3\xa9", s);
  ASSERT_TRUE(it.ReadString16(&w));
  EXPECT_EQ(L"C:\\Program Files\\x", w);
  ASSERT_TRUE(it.ReadString(&s));
  EXPECT_EQ(long_text, s);
  EXPECT_FALSE(it.ReadInt(&i));
}

// 0x100 is stored as the bytes 00 01 00 00: not zero as an int, yet false as a bool. 2 must read
// as true, so a first byte other than 1 counts too.
TEST(PickleTest, BoolTakesTheFirstByteOfItsSlot) {
  struct {
    std::string slot;
    bool value;
  } const kCases[] = {{Word(1), true}, {Word(0), false}, {Word(0x100), false}, {Word(2), true}};
  for (const auto& c : kCases) {
    Pickle pickle = FromBytes(Word(4) + c.slot);
    PickleIterator it(pickle);
    bool value = !c.value;
    ASSERT_TRUE(it.ReadBool(&value));
    EXPECT_EQ(c.value, value);
  }
}

// The header is what the claimed payload leaves of the data. The message has 32 bytes, so a claim
// of 27 leaves 5, which is not whole words, and 32 leaves none. In the last case 36 - 28 leaves a
// header of 8.
TEST(PickleTest, HeadersThatDisagreeWithTheDataGiveAnEmptyPickle) {
  std::string message = SuccessMessage();
  struct {
    std::string bytes;
    bool accepted;
  } const kCases[] = {
      {message, true},
      {Word(27) + message.substr(4), false},  // header 5 bytes
      {Word(40) + message.substr(4), false},  // payload larger than the data
      {Word(32) + message.substr(4), false},  // header of 0 bytes
      {message.substr(0, 3), false},
      {"", false},
      // A longer header is skipped: the payload is what the size says.
      {Word(28) + Word(0) + message.substr(4), true},
  };
  for (const auto& c : kCases) {
    Pickle pickle = FromBytes(c.bytes);
    PickleIterator it(pickle);
    std::string signature;
    EXPECT_EQ(c.accepted, it.ReadString(&signature)) << c.bytes.size();
    if (c.accepted) {
      EXPECT_EQ(kSignature, signature);
    }
  }
}

// 0x40000000 units take 2^31 bytes, one more than a signed 32-bit int can hold. 0x80000002 doubled
// in 32 bits wraps to 4, which would seem to fit the 16 bytes present.
TEST(PickleTest, HostileLengthsNeverReadPastThePayload) {
  struct {
    const char* what;
    bool wide;
    std::string payload;
  } const kCases[] = {
      {"negative length", false, Word(0xffffffff) + "abcd"},
      {"length past the payload", false, Word(5) + "abcd"},
      {"huge length", false, Word(0x7fffffff) + "abcd"},
      {"truncated length word", false, "ab"},
      {"wide count at the limit", true, Word(0x40000000) + std::string(16, 'a')},
      {"negative wide count", true, Word(0x80000002) + std::string(16, 'a')},
      {"wide units past the payload", true, Word(3) + "abcd"},
      {"truncated wide length word", true, "ab"},
  };
  for (const auto& c : kCases) {
    Pickle pickle = FromBytes(Word(static_cast<uint32_t>(c.payload.size())) + c.payload);
    PickleIterator it(pickle);
    std::string s;
    std::wstring w;
    EXPECT_FALSE(c.wide ? it.ReadString16(&w) : it.ReadString(&s)) << c.what;
    // The failed read consumed nothing: the length word is still there.
    int length = 0;
    // A 2-byte payload has no whole word, so there this read must fail too.
    EXPECT_EQ(c.payload.size() >= 4, it.ReadInt(&length)) << c.what;
  }
  // A field cut short fails; the iterator does not move past it.
  Pickle truncated = FromBytes(Word(6) + Word(7) + "xy");
  PickleIterator it(truncated);
  int i = 0;
  ASSERT_TRUE(it.ReadInt(&i));
  EXPECT_EQ(7, i);
  EXPECT_FALSE(it.ReadInt(&i));
}

}  // namespace
}  // namespace base
