#include "desktop/windows/installer/avro_stats/installer_event_schema.h"

#include <gtest/gtest.h>

#include <string>

#include "desktop/windows/installer/avro_stats/avro_codec.h"
#include "desktop/windows/installer/avro_stats/avro_datum.h"

namespace installer {
namespace {

struct Census {
  int records = 0;
  int enums = 0;
  int optional_fields = 0;
  bool every_id_is_ours = true;
};

void Count(const AvroSchemaNode& node, Census* census) {
  census->every_id_is_ours &= node.schema_id() == kInstallerEventSchemaId;
  switch (node.type()) {
    case AvroType::kRecord:
      ++census->records;
      for (const AvroField& field : node.fields()) Count(*field.node, census);
      break;
    case AvroType::kEnum:
      ++census->enums;
      break;
    case AvroType::kUnion:
      ++census->optional_fields;
      ASSERT_EQ(node.branches().size(), 2u);
      EXPECT_EQ(node.branches()[0]->type(), AvroType::kNull);
      for (const AvroSchemaRef& branch : node.branches()) Count(*branch, census);
      break;
    case AvroType::kArray:
    case AvroType::kMap:
      Count(*node.item(), census);
      break;
    default:
      break;
  }
}

TEST(InstallerEventSchemaTest, HasItsRecordsEnumsAndOptionalFields) {
  AvroSchemaRef schema = BuildInstallerEventSchema();
  Census census;
  Count(*schema, &census);
  EXPECT_EQ(census.records, 14);
  EXPECT_EQ(census.enums, 2);
  EXPECT_EQ(census.optional_fields, 65);
  EXPECT_TRUE(census.every_id_is_ours);
  EXPECT_EQ(GetInstallerEventSchema(), GetInstallerEventSchema()) << "built once";
}

TEST(InstallerEventSchemaTest, EventTypeSymbolsAreInWireOrder) {
  auto root = AvroDatum::Create(GetInstallerEventSchema());
  const AvroSchemaNode& event_type = root->FindPath("installer_event.event_type")->schema();
  ASSERT_EQ(event_type.GetChildCount(), 24u);
  EXPECT_EQ(event_type.FindSymbol("autoupdate_failed"), 0);
  EXPECT_EQ(event_type.FindSymbol("page_transition"), 9);
  EXPECT_EQ(event_type.FindSymbol("error"), 20);
  EXPECT_EQ(event_type.FindSymbol("generic"), 23);
}

// Only the required fields and the unions' null branches: every top-level
// optional is one 00, and so are the three required numbers.
TEST(InstallerEventSchemaTest, FreshMessageIsEightZeroBytesBehindTheFrame) {
  auto root = AvroDatum::Create(GetInstallerEventSchema());
  EXPECT_EQ(AvroCodec().EncodeWithSchemaId(*root),
            std::string("\x00\x00\x00\x01\x22", 5) + std::string(8, '\0'));
}

// Required records inside optional ones: present as soon as their parent is,
// with no union byte of their own.
TEST(InstallerEventSchemaTest, RequiredRecordsHaveNoUnionByte) {
  auto root = AvroDatum::Create(GetInstallerEventSchema());
  AvroDatum* diagnostic_data = root->FindPath("installer_event.diagnostic_data");
  ASSERT_TRUE(diagnostic_data);
  EXPECT_EQ(diagnostic_data->type(), AvroType::kRecord);
  root->FindPath("installer_event.fetch_details")->AppendItem();
  // The root's seven fields before installer_event; then its branch 1, the
  // eight fields before fetch_details, fetch_details' branch 1 and count 1,
  // an item of 13 nulls and an empty map, the end marker,
  // version_information and the five counters.
  const std::string expected = std::string(7, '\0') + "\x02" + std::string(8, '\0') + "\x02\x02" +
                               std::string(14, '\0') + std::string(1, '\0') + std::string(1, '\0') +
                               std::string(5, '\0');
  EXPECT_EQ(AvroCodec().Encode(*root), expected);
}

}  // namespace
}  // namespace installer
