// One node of an Avro value tree, bound to a schema node. Created with every
// record field in place, so writers reach any field by path and only switch
// on the optional ones they fill. A tree belongs to one thread at a time;
// each node owns its children, and the root is owned by its creator.
#ifndef DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_DATUM_H_
#define DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_DATUM_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/windows/installer/avro_stats/avro_schema.h"

namespace installer {

class AvroDatum {
 public:
  // A fresh tree: every record field exists, unions are on branch 0, numbers
  // are 0, strings empty and enums on their first symbol.
  static std::unique_ptr<AvroDatum> Create(AvroSchemaRef schema);

  AvroDatum(const AvroDatum&) = delete;
  AvroDatum& operator=(const AvroDatum&) = delete;
  ~AvroDatum();

  const AvroSchemaNode& schema() const { return *schema_; }
  AvroType type() const { return schema_->type(); }

  // Back to the state Create gives.
  void Reset();

  // A record's field of that name, or a map's existing entry of that key;
  // null otherwise.
  AvroDatum* GetChild(std::string_view name);
  // An array's item or a record's field; null out of range.
  AvroDatum* GetChild(size_t index);

  // Walks a dotted path of field names (parts are taken as they stand, empty
  // ones included) and, at every union on the way, selects branch 1: every
  // optional field of our schemas is [null, T], so this makes the value
  // present. Null when a part is missing.
  AvroDatum* FindPath(std::string_view path);

  // Selecting the branch already selected keeps its value; another branch
  // gets a fresh node. Null, with nothing changed, when out of range.
  AvroDatum* SelectBranch(uint32_t index);
  uint32_t GetSelectedBranchIndex() const { return branch_index_; }
  AvroDatum* GetSelectedBranch() const { return branch_.get(); }

  // False, leaving the enum as it was, for an index or name it does not have.
  bool SetEnumIndex(uint32_t index);
  bool SetEnumSymbol(std::string_view symbol);
  uint32_t GetEnumIndex() const { return enum_index_; }

  AvroDatum* AppendItem();
  size_t GetArraySize() const { return items_.size(); }
  AvroDatum* GetOrAddMapEntry(const std::string& key);
  // In ascending byte-wise order, the order they are encoded in.
  std::vector<std::string> GetMapKeys() const;

  // Setters do not check the node's type; only the slot of its type is read.
  void SetBool(bool value) { bool_ = value; }
  bool GetBool() const { return bool_; }
  void SetInt(int32_t value) { int_ = value; }
  int32_t GetInt() const { return int_; }
  void SetLong(int64_t value) { long_ = value; }
  int64_t GetLong() const { return long_; }
  void SetFloat(float value) { float_ = value; }
  float GetFloat() const { return float_; }
  void SetDouble(double value) { double_ = value; }
  double GetDouble() const { return double_; }
  // Strings and bytes.
  void SetString(std::string value) { string_ = std::move(value); }
  const std::string& GetString() const { return string_; }

  // Read-only views of the children, in encoding order.
  const std::vector<std::unique_ptr<AvroDatum>>& fields() const { return fields_; }
  const std::vector<std::unique_ptr<AvroDatum>>& items() const { return items_; }
  const std::map<std::string, std::unique_ptr<AvroDatum>>& entries() const { return entries_; }

  // Deep equality of value and schema node, for round trips.
  bool Equals(const AvroDatum& other) const;

 private:
  explicit AvroDatum(AvroSchemaRef schema);

  AvroSchemaRef schema_;
  bool bool_ = false;
  double double_ = 0;
  float float_ = 0;
  int32_t int_ = 0;
  int64_t long_ = 0;
  std::string string_;
  std::vector<std::unique_ptr<AvroDatum>> items_;
  std::map<std::string, std::unique_ptr<AvroDatum>> entries_;
  std::vector<std::unique_ptr<AvroDatum>> fields_;
  uint32_t branch_index_ = 0;
  std::unique_ptr<AvroDatum> branch_;
  uint32_t enum_index_ = 0;
};

}  // namespace installer

#endif  // DESKTOP_WINDOWS_INSTALLER_AVRO_STATS_AVRO_DATUM_H_
