#include "desktop/windows/installer/avro_stats/avro_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/windows/installer/avro_stats/avro_datum.h"
#include "desktop/windows/installer/avro_stats/avro_schema.h"

namespace installer {
namespace {

constexpr int32_t kId = 7;

std::string Bytes(std::initializer_list<uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string EncodeLong(int64_t value) {
  auto datum = AvroDatum::Create(MakeLong(kId));
  datum->SetLong(value);
  return AvroCodec().Encode(*datum);
}

AvroSchemaRef OptionalInt() { return MakeUnion(kId, {MakeNull(kId), MakeInt(kId)}); }

// A record that has one of each kind of node.
AvroSchemaRef SampleRecord() {
  return MakeRecord(kId, "", "sample",
                    {{"flag", MakeBoolean(kId)},
                     {"number", MakeInt(kId)},
                     {"big", MakeLong(kId)},
                     {"text", MakeString(kId)},
                     {"colour", MakeEnum(kId, "", "colour", {"red", "green"})},
                     {"maybe", OptionalInt()},
                     {"list", MakeArray(kId, MakeString(kId))},
                     {"tags", MakeMap(kId, MakeInt(kId))}});
}

TEST(AvroCodecTest, LongsAreZigzagVarints) {
  const struct {
    int64_t value;
    std::string bytes;
  } kCases[] = {
      {0, Bytes({0x00})},
      {-1, Bytes({0x01})},
      {1, Bytes({0x02})},
      {-2, Bytes({0x03})},
      {63, Bytes({0x7E})},
      {64, Bytes({0x80, 0x01})},
      {-65, Bytes({0x81, 0x01})},
      {INT64_MAX, Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {INT64_MIN, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
  };
  for (const auto& test : kCases) {
    EXPECT_EQ(EncodeLong(test.value), test.bytes) << test.value;
    auto decoded = AvroCodec().Decode(MakeLong(kId), test.bytes);
    ASSERT_TRUE(decoded) << test.value;
    EXPECT_EQ(decoded->GetLong(), test.value);
  }
}

TEST(AvroCodecTest, RecordOfEveryKindEncodesFieldByField) {
  auto record = AvroDatum::Create(SampleRecord());
  record->GetChild("flag")->SetBool(true);
  record->GetChild("number")->SetInt(-3);
  record->GetChild("big")->SetLong(300);
  record->GetChild("text")->SetString("abc");
  ASSERT_TRUE(record->GetChild("colour")->SetEnumSymbol("green"));
  record->FindPath("maybe")->SetInt(5);
  AvroDatum* list = record->GetChild("list");
  list->AppendItem()->SetString("x");
  list->AppendItem()->SetString("");
  AvroDatum* tags = record->GetChild("tags");
  // Inserted in descending order, written in ascending byte order.
  tags->GetOrAddMapEntry("b")->SetInt(1);
  tags->GetOrAddMapEntry("a")->SetInt(2);
  tags->GetOrAddMapEntry("B")->SetInt(3);

  const std::string expected = Bytes({
      0x01,                                                           // flag
      0x05,                                                           // -3
      0xD8, 0x04,                                                     // 300
      0x06, 'a',  'b', 'c',                                           // "abc"
      0x02,                                                           // green
      0x02, 0x0A,                                                     // branch 1, 5
      0x04, 0x02, 'x', 0x00, 0x00,                                    // two items: "x", "", end
      0x06, 0x02, 'B', 0x06, 0x02, 'a', 0x04, 0x02, 'b', 0x02, 0x00,  // three entries, end
  });
  EXPECT_EQ(AvroCodec().Encode(*record), expected);

  auto decoded = AvroCodec().Decode(SampleRecord(), expected);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(AvroCodec().Encode(*decoded), expected);
  EXPECT_EQ(decoded->GetChild("tags")->GetMapKeys(), (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_FALSE(AvroCodec().Decode(SampleRecord(), expected + '\0')) << "a byte left over";
}

TEST(AvroCodecTest, FreshRecordIsNullsZerosAndEmptyBlocks) {
  auto record = AvroDatum::Create(SampleRecord());
  EXPECT_EQ(AvroCodec().Encode(*record), Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
  auto same_schema = SampleRecord();
  EXPECT_TRUE(AvroCodec().Decode(same_schema, AvroCodec().Encode(*record)));
}

TEST(AvroCodecTest, ArraysMayComeInSeveralBlocks) {
  auto schema = MakeArray(kId, MakeInt(kId));
  auto decoded = AvroCodec().Decode(schema, Bytes({0x02, 0x02, 0x04, 0x04, 0x06, 0x00}));
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->GetArraySize(), 3u);
  EXPECT_EQ(decoded->GetChild(size_t{2})->GetInt(), 3);
}

TEST(AvroCodecTest, MalformedInputIsRefused) {
  const struct {
    const char* what;
    AvroSchemaRef schema;
    std::string bytes;
  } kCases[] = {
      {"empty long", MakeLong(kId), ""},
      {"unfinished long", MakeLong(kId), Bytes({0x80})},
      {"ten continued bytes", MakeLong(kId),
       Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},
      {"int beyond 32 bits", MakeInt(kId), Bytes({0x80, 0x80, 0x80, 0x80, 0x10})},
      {"boolean 2", MakeBoolean(kId), Bytes({0x02})},
      {"string longer than input", MakeString(kId), Bytes({0x08, 'a', 'b'})},
      {"negative string length", MakeString(kId), Bytes({0x01})},
      {"enum index past symbols", MakeEnum(kId, "", "e", {"a", "b"}), Bytes({0x04})},
      {"negative enum index", MakeEnum(kId, "", "e", {"a", "b"}), Bytes({0x01})},
      {"union index past branches", OptionalInt(), Bytes({0x04, 0x02})},
      {"array without end", MakeArray(kId, MakeInt(kId)), Bytes({0x02, 0x02})},
      {"none type", std::make_shared<AvroSchemaNode>(AvroType::kNone, kId), ""},
  };
  for (const auto& test : kCases)
    EXPECT_FALSE(AvroCodec().Decode(test.schema, test.bytes)) << test.what;
}

// Items that take no bytes (nulls) let a count of a billion fit in five
// bytes; a decode must not believe more items than its input could hold.
TEST(AvroCodecTest, BlockCountBeyondTheInputIsRefused) {
  auto nulls = MakeArray(kId, MakeNull(kId));
  EXPECT_FALSE(AvroCodec().Decode(nulls, Bytes({0x80, 0xA8, 0xD6, 0xB9, 0x07, 0x00})));
  EXPECT_FALSE(AvroCodec().Decode(nulls, Bytes({0x06, 0x00})));  // 3 items, 2 bytes
  // Blocks that each pass alone are still charged against one budget.
  EXPECT_FALSE(AvroCodec().Decode(nulls, Bytes({0x04, 0x04, 0x00})));
  EXPECT_TRUE(AvroCodec().Decode(nulls, Bytes({0x02, 0x00})));

  auto maps = MakeMap(kId, MakeNull(kId));
  EXPECT_FALSE(AvroCodec().Decode(maps, Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0x00})));
}

TEST(AvroCodecTest, FramedFormCarriesTheRootSchemaId) {
  auto root = AvroDatum::Create(MakeInt(290));
  root->SetInt(1);
  EXPECT_EQ(AvroCodec().EncodeWithSchemaId(*root), Bytes({0x00, 0x00, 0x00, 0x01, 0x22, 0x02}));
}

TEST(AvroCodecTest, SignedFormIsCheckedBeforeDecoding) {
  auto record = AvroDatum::Create(SampleRecord());
  record->GetChild("text")->SetString("signed");
  const std::string signed_bytes = AvroCodec().EncodeSigned(*record);
  const std::string body = AvroCodec().Encode(*record);
  ASSERT_EQ(signed_bytes.size(), 32 + body.size());
  EXPECT_EQ(signed_bytes.substr(32), body);

  auto decoded = AvroCodec().DecodeSigned(SampleRecord(), signed_bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->GetChild("text")->GetString(), "signed");

  std::string altered_body = signed_bytes;
  altered_body.back() ^= 1;
  std::string altered_tag = signed_bytes;
  altered_tag[0] ^= 1;
  EXPECT_FALSE(AvroCodec().DecodeSigned(SampleRecord(), altered_body));
  EXPECT_FALSE(AvroCodec().DecodeSigned(SampleRecord(), altered_tag));
  EXPECT_FALSE(AvroCodec().DecodeSigned(SampleRecord(), signed_bytes.substr(0, 31)));
}

TEST(AvroDatumTest, BranchSelectionKeepsOrReplacesTheValue) {
  auto maybe = AvroDatum::Create(OptionalInt());
  EXPECT_EQ(maybe->GetSelectedBranchIndex(), 0u);
  maybe->SelectBranch(1)->SetInt(9);
  EXPECT_EQ(maybe->SelectBranch(1)->GetInt(), 9) << "the same branch keeps its value";
  maybe->SelectBranch(0);
  EXPECT_EQ(maybe->SelectBranch(1)->GetInt(), 0) << "another branch discards it";
  EXPECT_FALSE(maybe->SelectBranch(2));
  EXPECT_EQ(maybe->GetSelectedBranchIndex(), 1u);
}

TEST(AvroDatumTest, UnknownEnumSymbolLeavesTheEnumAsItWas) {
  auto colour = AvroDatum::Create(MakeEnum(kId, "", "colour", {"red", "green", "red"}));
  EXPECT_EQ(colour->schema().GetChildCount(), 2u) << "the repeated symbol is dropped";
  ASSERT_TRUE(colour->SetEnumSymbol("green"));
  EXPECT_FALSE(colour->SetEnumSymbol("blue"));
  EXPECT_FALSE(colour->SetEnumIndex(2));
  EXPECT_EQ(colour->GetEnumIndex(), 1u);
}

TEST(AvroDatumTest, FindPathMakesOptionalRecordsPresent) {
  auto inner = MakeRecord(kId, "", "inner", {{"count", OptionalInt()}, {"plain", MakeInt(kId)}});
  auto outer =
      MakeRecord(kId, "", "outer",
                 {{"inner", MakeUnion(kId, {MakeNull(kId), inner})}, {"inner", MakeInt(kId)}});
  ASSERT_EQ(outer->GetChildCount(), 1u) << "the repeated field is dropped";
  auto root = AvroDatum::Create(outer);
  root->FindPath("inner.count")->SetInt(4);
  EXPECT_EQ(AvroCodec().Encode(*root), Bytes({0x02, 0x02, 0x08, 0x00}));
  EXPECT_EQ(root->FindPath("inner.plain"),
            root->GetChild("inner")->GetSelectedBranch()->GetChild("plain"));
  EXPECT_FALSE(root->FindPath("inner.missing"));
  EXPECT_FALSE(root->FindPath("inner..count"));
  EXPECT_FALSE(root->FindPath("inner .count"));
}

TEST(AvroSchemaTest, UnionRefusesBranchesItCouldNotTellApart) {
  EXPECT_FALSE(MakeUnion(kId, {MakeNull(kId), MakeInt(kId), MakeInt(kId)}));
  EXPECT_FALSE(MakeUnion(kId, {MakeNull(kId), MakeNull(kId)}));
  auto a = MakeRecord(kId, "", "a", {});
  auto b = MakeRecord(kId, "", "b", {});
  auto union_of_records = MakeUnion(kId, {MakeNull(kId), a, b});
  ASSERT_TRUE(union_of_records);
  EXPECT_EQ(union_of_records->GetChildCount(), 3u);
  EXPECT_TRUE(MakeUnion(kId, {MakeInt(kId), MakeLong(kId), MakeString(kId)}));
}

}  // namespace
}  // namespace installer
