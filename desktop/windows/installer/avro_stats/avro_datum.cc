#include "desktop/windows/installer/avro_stats/avro_datum.h"

#include <utility>

#include "base/strings/string_split.h"

namespace installer {

std::unique_ptr<AvroDatum> AvroDatum::Create(AvroSchemaRef schema) {
  std::unique_ptr<AvroDatum> datum(new AvroDatum(std::move(schema)));
  datum->Reset();
  return datum;
}

AvroDatum::AvroDatum(AvroSchemaRef schema) : schema_(std::move(schema)) {}

AvroDatum::~AvroDatum() = default;

void AvroDatum::Reset() {
  bool_ = false;
  double_ = 0;
  float_ = 0;
  int_ = 0;
  long_ = 0;
  string_.clear();
  items_.clear();
  entries_.clear();
  fields_.clear();
  branch_index_ = 0;
  branch_.reset();
  enum_index_ = 0;
  switch (type()) {
    case AvroType::kRecord:
      for (const AvroField& field : schema_->fields()) fields_.push_back(Create(field.node));
      break;
    case AvroType::kUnion:
      if (!schema_->branches().empty()) branch_ = Create(schema_->branches()[0]);
      break;
    default:
      break;
  }
}

AvroDatum* AvroDatum::GetChild(std::string_view name) {
  if (type() == AvroType::kRecord) {
    const std::vector<AvroField>& fields = schema_->fields();
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name == name) return fields_[i].get();
    }
  } else if (type() == AvroType::kMap) {
    auto found = entries_.find(std::string(name));
    if (found != entries_.end()) return found->second.get();
  }
  return nullptr;
}

AvroDatum* AvroDatum::GetChild(size_t index) {
  if (type() == AvroType::kArray && index < items_.size()) return items_[index].get();
  if (type() == AvroType::kRecord && index < fields_.size()) return fields_[index].get();
  return nullptr;
}

AvroDatum* AvroDatum::FindPath(std::string_view path) {
  constexpr uint32_t kValueBranch = 1;
  AvroDatum* node = this;
  for (const std::string& part :
       base::SplitString(path, ".", base::WhitespaceHandling::kKeep, base::SplitResult::kAll)) {
    node = node->GetChild(std::string_view(part));
    if (node && node->type() == AvroType::kUnion) node = node->SelectBranch(kValueBranch);
    if (!node) return nullptr;
  }
  return node;
}

AvroDatum* AvroDatum::SelectBranch(uint32_t index) {
  const std::vector<AvroSchemaRef>& branches = schema_->branches();
  if (type() != AvroType::kUnion || index >= branches.size()) return nullptr;
  if (index == branch_index_ && branch_) return branch_.get();
  branch_index_ = index;
  branch_ = Create(branches[index]);
  return branch_.get();
}

bool AvroDatum::SetEnumIndex(uint32_t index) {
  if (index >= schema_->symbols().size()) return false;
  enum_index_ = index;
  return true;
}

bool AvroDatum::SetEnumSymbol(std::string_view symbol) {
  int index = schema_->FindSymbol(symbol);
  return index >= 0 && SetEnumIndex(static_cast<uint32_t>(index));
}

AvroDatum* AvroDatum::AppendItem() {
  items_.push_back(Create(schema_->item()));
  return items_.back().get();
}

AvroDatum* AvroDatum::GetOrAddMapEntry(const std::string& key) {
  std::unique_ptr<AvroDatum>& entry = entries_[key];
  if (!entry) entry = Create(schema_->item());
  return entry.get();
}

std::vector<std::string> AvroDatum::GetMapKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, value] : entries_) keys.push_back(key);
  return keys;
}

bool AvroDatum::Equals(const AvroDatum& other) const {
  if (schema_ != other.schema_) return false;
  auto all_equal = [](const auto& a, const auto& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!a[i]->Equals(*b[i])) return false;
    }
    return true;
  };
  switch (type()) {
    case AvroType::kNone:
    case AvroType::kNull:
      return true;
    case AvroType::kBoolean:
      return bool_ == other.bool_;
    case AvroType::kInt:
      return int_ == other.int_;
    case AvroType::kLong:
      return long_ == other.long_;
    case AvroType::kFloat:
      return float_ == other.float_;
    case AvroType::kDouble:
      return double_ == other.double_;
    case AvroType::kString:
    case AvroType::kBytes:
      return string_ == other.string_;
    case AvroType::kEnum:
      return enum_index_ == other.enum_index_;
    case AvroType::kUnion:
      return branch_index_ == other.branch_index_ && branch_ && other.branch_ &&
             branch_->Equals(*other.branch_);
    case AvroType::kRecord:
      return all_equal(fields_, other.fields_);
    case AvroType::kArray:
      return all_equal(items_, other.items_);
    case AvroType::kMap:
      if (entries_.size() != other.entries_.size()) return false;
      for (auto a = entries_.begin(), b = other.entries_.begin(); a != entries_.end(); ++a, ++b) {
        if (a->first != b->first || !a->second->Equals(*b->second)) return false;
      }
      return true;
  }
  return false;
}

}  // namespace installer
