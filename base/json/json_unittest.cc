/*
 * Runs the JSON reader and writer over texts and values held in memory. One test sends a value
 * through both and back, others probe the edges: the limits of int, the nesting limit, malformed
 * text with the code it must give, and values the writer has to refuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"

namespace base {
namespace {

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// For values that JSON can hold: a refusal is recorded as a failure, and the test goes on with
// empty text.
std::string Write(const Value& value) {
  std::string json;
  EXPECT_TRUE(JSONWriter::Write(value, &json));
  return json;
}

TEST(JSONTest, RoundTripKeepsTypesAndSortsKeys) {
  // The keys stand in the order b, a, c, and "z" before "y", so that sorted output differs from
  // the input.
  constexpr std::string_view kText =
      R"({"b":[true,null,-7,2.5,"t\u00e9\"x\""],"a":{"z":{},"y":[]},"c":1e300})";
  std::optional<Value> value = JSONReader::Read(kText);
  ASSERT_TRUE(value);
  const DictionaryValue& dict = value->GetDict();
  const ListValue* list = nullptr;
  ASSERT_TRUE(dict.GetList("b", &list));
  ASSERT_EQ(5u, list->size());
  EXPECT_EQ(Value(true), (*list)[0]);
  EXPECT_TRUE((*list)[1].is_none());
  EXPECT_EQ(Value(-7), (*list)[2]);
  EXPECT_EQ(Value(2.5), (*list)[3]);
  EXPECT_EQ("t\xc3\xa9\"x\"", (*list)[4].GetString());

  std::string json = Write(*value);
  EXPECT_EQ(R"({"a":{"y":[],"z":{}},"b":[true,null,-7,2.5,"té\"x\""],"c":1e+300})", json);
  std::optional<Value> again = JSONReader::Read(json);
  ASSERT_TRUE(again);
  EXPECT_EQ(*value, *again);
}

TEST(JSONTest, IntegersOutsideIntBecomeDoubles) {
  // The first four lie on both sides of the limits of int. 18446744073709551616 is 2^64, one more
  // than a 64-bit unsigned integer holds, so the parser itself reports it as a float. "1.0" shows
  // that the spelling decides, not the value.
  struct {
    const char* text;
    Value::Type type;
  } const kCases[] = {
      {"2147483647", Value::Type::INTEGER},
      {"-2147483648", Value::Type::INTEGER},
      {"2147483648", Value::Type::DOUBLE},
      {"-2147483649", Value::Type::DOUBLE},
      {"18446744073709551616", Value::Type::DOUBLE},
      {"1.0", Value::Type::DOUBLE},
      {"123456789012345678901234567890", Value::Type::DOUBLE},
  };
  for (const auto& c : kCases) {
    std::optional<Value> value = JSONReader::Read(c.text);
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(c.type, value->type()) << c.text;
  }
  // The type alone would not show a damaged value. 2147483648 is 2^31, which a double holds
  // exactly, so comparing for equality is sound.
  EXPECT_EQ(Value(2147483648.0), *JSONReader::Read("2147483648"));
}

TEST(JSONTest, HostileInputIsRefusedWithAReason) {
  // The 101 balanced brackets are valid JSON apart from their depth, so only the limit can refuse
  // them. The two long texts never close, yet they give the nesting code because parsing stops at
  // container 101, before the end is reached. The text with a null byte needs its length of 4
  // spelled out, or it would end after "[1".
  struct {
    std::string text;
    int code;
  } const kCases[] = {
      {std::string(100000, '['), JSONReader::JSON_TOO_MUCH_NESTING},
      {Repeat("{\"a\":", 100000), JSONReader::JSON_TOO_MUCH_NESTING},
      {std::string(101, '[') + std::string(101, ']'), JSONReader::JSON_TOO_MUCH_NESTING},
      {"{\"a\":1} x", JSONReader::JSON_UNEXPECTED_DATA_AFTER_ROOT},
      {"[1][2]", JSONReader::JSON_UNEXPECTED_DATA_AFTER_ROOT},
      {"1e400", JSONReader::JSON_NUMBER_OUT_OF_RANGE},
      {"-1e400", JSONReader::JSON_NUMBER_OUT_OF_RANGE},
      {"\"\xff\xfe\"", JSONReader::JSON_SYNTAX_ERROR},
      {"\"\xc0\xaf\"", JSONReader::JSON_SYNTAX_ERROR},      // overlong '/'
      {"\"\xed\xa0\x80\"", JSONReader::JSON_SYNTAX_ERROR},  // UTF-16 surrogate
      {"\"\\ud800\"", JSONReader::JSON_SYNTAX_ERROR},       // lone surrogate escape
      {"[1,]", JSONReader::JSON_SYNTAX_ERROR},
      {"{'a':1}", JSONReader::JSON_SYNTAX_ERROR},
      {"// note\n{}", JSONReader::JSON_SYNTAX_ERROR},
      {"", JSONReader::JSON_SYNTAX_ERROR},
      {"nul", JSONReader::JSON_SYNTAX_ERROR},
      {std::string("[1\0]", 4), JSONReader::JSON_SYNTAX_ERROR},
  };
  for (const auto& c : kCases) {
    int code = JSONReader::JSON_NO_ERROR;
    std::string message;
    // Only the first 20 bytes are printed, since the longest text here has 500000.
    EXPECT_FALSE(JSONReader::ReadAndReturnError(c.text, &code, &message)) << c.text.substr(0, 20);
    EXPECT_EQ(c.code, code) << c.text.substr(0, 20) << ": " << message;
    EXPECT_FALSE(message.empty());
  }
}

TEST(JSONTest, NestingUpToTheLimitIsAccepted) {
  const int depth = JSONReader::kStackMaxDepth;
  // When the last '[' opens, 99 containers are on the builder's stack, which is still below the
  // limit of 100.
  std::string text = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_TRUE(JSONReader::Read(text));
}

TEST(JSONTest, WriterRefusesWhatJsonCannotHold) {
  const double kNotFinite[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()};
  for (double d : kNotFinite) {
    // Starts out filled to show that a refused write also empties the output.
    std::string json = "stale";
    EXPECT_FALSE(JSONWriter::Write(Value(d), &json));
    EXPECT_TRUE(json.empty());
  }
  std::string json;
  EXPECT_FALSE(JSONWriter::Write(Value(Value::BlobStorage{1}), &json));
  EXPECT_FALSE(JSONWriter::Write(Value("\xff"), &json));

  DictionaryValue dict;
  // The value 1 is acceptable, so the refusal can only come from the key, which ends in a lead
  // byte without its continuation byte.
  dict.SetWithoutPathExpansion("bad\xc3", Value(1));
  EXPECT_FALSE(JSONWriter::Write(Value(std::move(dict)), &json));
  // Deep inside a list too.
  ListValue list;
  // A refused element makes the whole list fail; it is not skipped or written as null.
  list.Append(Value(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(JSONWriter::Write(Value(std::move(list)), &json));
}

}  // namespace
}  // namespace base
