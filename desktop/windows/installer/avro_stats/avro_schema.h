// Avro schema nodes, built in code by the factories below and shared between
// value trees by reference. A node never changes once made, so one schema
// may be read by trees on any number of threads.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_SCHEMA_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_SCHEMA_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

// Internal numbering; never written to the wire.
enum class AvroType {
  kNone = 0,
  kNull,
  kBoolean,
  kString,
  kInt,
  kLong,
  kFloat,
  kDouble,
  kEnum,
  kUnion,
  kRecord,
  kArray,
  kMap,
  kBytes,
};

class AvroSchemaNode;
using AvroSchemaRef = std::shared_ptr<const AvroSchemaNode>;

struct AvroField {
  std::string name;
  AvroSchemaRef node;
};

class AvroSchemaNode {
 public:
  // Public for make_shared; use the factories.
  AvroSchemaNode(AvroType type, int32_t schema_id) : type_(type), schema_id_(schema_id) {}
  AvroSchemaNode(const AvroSchemaNode&) = delete;
  AvroSchemaNode& operator=(const AvroSchemaNode&) = delete;

  AvroType type() const { return type_; }
  int32_t schema_id() const { return schema_id_; }
  const std::string& name() const { return name_; }
  const std::string& name_space() const { return namespace_; }

  // Symbols of an enum, fields of a record, branches of a union; else 0.
  size_t GetChildCount() const;
  // A record's field node or a union's branch; null out of range or for
  // other types.
  const AvroSchemaNode* GetChild(size_t index) const;
  // The item node of an array or the value node of a map; else null.
  const AvroSchemaNode* GetItemNode() const;
  const AvroSchemaRef& item() const { return item_; }

  const std::vector<AvroField>& fields() const { return fields_; }
  const std::vector<AvroSchemaRef>& branches() const { return branches_; }
  const std::vector<std::string>& symbols() const { return symbols_; }
  std::vector<std::string> GetFieldNames() const;
  // The position of `symbol`, or -1 when it is not one.
  int FindSymbol(std::string_view symbol) const;

 private:
  friend AvroSchemaRef MakeArray(int32_t, AvroSchemaRef);
  friend AvroSchemaRef MakeMap(int32_t, AvroSchemaRef);
  friend AvroSchemaRef MakeEnum(int32_t, std::string, std::string, std::vector<std::string>);
  friend AvroSchemaRef MakeRecord(int32_t, std::string, std::string, std::vector<AvroField>);
  friend AvroSchemaRef MakeUnion(int32_t, std::vector<AvroSchemaRef>);

  const AvroType type_;
  const int32_t schema_id_;
  AvroSchemaRef item_;  // array item or map value
  std::vector<AvroSchemaRef> branches_;
  std::vector<AvroField> fields_;
  std::vector<std::string> symbols_;
  std::string namespace_;
  std::string name_;
};

AvroSchemaRef MakeNull(int32_t schema_id);
AvroSchemaRef MakeBoolean(int32_t schema_id);
AvroSchemaRef MakeInt(int32_t schema_id);
AvroSchemaRef MakeLong(int32_t schema_id);
AvroSchemaRef MakeString(int32_t schema_id);
AvroSchemaRef MakeArray(int32_t schema_id, AvroSchemaRef item);
// Map keys are always strings.
AvroSchemaRef MakeMap(int32_t schema_id, AvroSchemaRef value);
// A symbol equal to an earlier one is dropped.
AvroSchemaRef MakeEnum(int32_t schema_id, std::string name_space, std::string name,
                       std::vector<std::string> symbols);
// A field whose name equals an earlier field's is dropped.
AvroSchemaRef MakeRecord(int32_t schema_id, std::string name_space, std::string name,
                         std::vector<AvroField> fields);
// Null when two branches share a type other than enum or record: a reader
// could not tell them apart, while named types are told apart by name.
AvroSchemaRef MakeUnion(int32_t schema_id, std::vector<AvroSchemaRef> branches);

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_SCHEMA_H_
