#include "desktop/windows/installer/avro_stats/avro_schema.h"

#include <algorithm>
#include <utility>

namespace installer {

namespace {

AvroSchemaRef MakePrimitive(AvroType type, int32_t schema_id) {
  return std::make_shared<AvroSchemaNode>(type, schema_id);
}

bool IsNamedType(AvroType type) { return type == AvroType::kEnum || type == AvroType::kRecord; }

}  // namespace

size_t AvroSchemaNode::GetChildCount() const {
  switch (type_) {
    case AvroType::kEnum:
      return symbols_.size();
    case AvroType::kRecord:
      return fields_.size();
    case AvroType::kUnion:
      return branches_.size();
    default:
      return 0;
  }
}

const AvroSchemaNode* AvroSchemaNode::GetChild(size_t index) const {
  if (type_ == AvroType::kRecord && index < fields_.size()) return fields_[index].node.get();
  if (type_ == AvroType::kUnion && index < branches_.size()) return branches_[index].get();
  return nullptr;
}

const AvroSchemaNode* AvroSchemaNode::GetItemNode() const {
  return type_ == AvroType::kArray || type_ == AvroType::kMap ? item_.get() : nullptr;
}

std::vector<std::string> AvroSchemaNode::GetFieldNames() const {
  std::vector<std::string> names;
  for (const AvroField& field : fields_) names.push_back(field.name);
  return names;
}

int AvroSchemaNode::FindSymbol(std::string_view symbol) const {
  auto found = std::find(symbols_.begin(), symbols_.end(), symbol);
  return found == symbols_.end() ? -1 : static_cast<int>(found - symbols_.begin());
}

AvroSchemaRef MakeNull(int32_t schema_id) { return MakePrimitive(AvroType::kNull, schema_id); }
AvroSchemaRef MakeBoolean(int32_t schema_id) {
  return MakePrimitive(AvroType::kBoolean, schema_id);
}
AvroSchemaRef MakeInt(int32_t schema_id) { return MakePrimitive(AvroType::kInt, schema_id); }
AvroSchemaRef MakeLong(int32_t schema_id) { return MakePrimitive(AvroType::kLong, schema_id); }
AvroSchemaRef MakeString(int32_t schema_id) { return MakePrimitive(AvroType::kString, schema_id); }

AvroSchemaRef MakeArray(int32_t schema_id, AvroSchemaRef item) {
  auto node = std::make_shared<AvroSchemaNode>(AvroType::kArray, schema_id);
  node->item_ = std::move(item);
  return node;
}

AvroSchemaRef MakeMap(int32_t schema_id, AvroSchemaRef value) {
  auto node = std::make_shared<AvroSchemaNode>(AvroType::kMap, schema_id);
  node->item_ = std::move(value);
  return node;
}

AvroSchemaRef MakeEnum(int32_t schema_id, std::string name_space, std::string name,
                       std::vector<std::string> symbols) {
  auto node = std::make_shared<AvroSchemaNode>(AvroType::kEnum, schema_id);
  node->namespace_ = std::move(name_space);
  node->name_ = std::move(name);
  for (std::string& symbol : symbols) {
    if (node->FindSymbol(symbol) < 0) node->symbols_.push_back(std::move(symbol));
  }
  return node;
}

AvroSchemaRef MakeRecord(int32_t schema_id, std::string name_space, std::string name,
                         std::vector<AvroField> fields) {
  auto node = std::make_shared<AvroSchemaNode>(AvroType::kRecord, schema_id);
  node->namespace_ = std::move(name_space);
  node->name_ = std::move(name);
  for (AvroField& field : fields) {
    bool seen = std::any_of(node->fields_.begin(), node->fields_.end(),
                            [&](const AvroField& earlier) { return earlier.name == field.name; });
    if (!seen) node->fields_.push_back(std::move(field));
  }
  return node;
}

AvroSchemaRef MakeUnion(int32_t schema_id, std::vector<AvroSchemaRef> branches) {
  auto node = std::make_shared<AvroSchemaNode>(AvroType::kUnion, schema_id);
  for (AvroSchemaRef& branch : branches) {
    if (!branch) return nullptr;
    for (const AvroSchemaRef& earlier : node->branches_) {
      if (earlier->type() == branch->type() && !IsNamedType(earlier->type())) return nullptr;
    }
    node->branches_.push_back(std::move(branch));
  }
  return node;
}

}  // namespace installer
