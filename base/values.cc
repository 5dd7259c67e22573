#include "base/values.h"

#include <utility>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"

namespace base {

namespace {

constexpr char kPathSeparator = '.';

// The typed reads that every Get* form shares: false for the wrong type.
bool Extract(const Value* value, bool* out) { return value && value->GetAsBoolean(out); }
bool Extract(const Value* value, int* out) { return value && value->GetAsInteger(out); }
bool Extract(const Value* value, double* out) { return value && value->GetAsDouble(out); }
bool Extract(const Value* value, std::string* out) { return value && value->GetAsString(out); }
bool Extract(const Value* value, std::wstring* out) { return value && value->GetAsString(out); }

// Hands out |node| when there is one.
template <typename Node>
bool ExtractNode(Node* node, Node** out) {
  if (!node) return false;
  if (out) *out = node;
  return true;
}

bool Extract(const Value* value, const DictionaryValue** out) {
  return ExtractNode(value ? value->GetIfDict() : nullptr, out);
}
bool Extract(Value* value, DictionaryValue** out) {
  return ExtractNode(value ? value->GetIfDict() : nullptr, out);
}
bool Extract(const Value* value, const ListValue** out) {
  return ExtractNode(value ? value->GetIfList() : nullptr, out);
}
bool Extract(Value* value, ListValue** out) {
  return ExtractNode(value ? value->GetIfList() : nullptr, out);
}

}  // namespace

// --- DictionaryValue

DictionaryValue::DictionaryValue() = default;
DictionaryValue::DictionaryValue(DictionaryValue&&) noexcept = default;
DictionaryValue& DictionaryValue::operator=(DictionaryValue&&) noexcept = default;
DictionaryValue::~DictionaryValue() = default;

DictionaryValue DictionaryValue::Clone() const {
  DictionaryValue copy;
  for (const auto& [key, value] : storage_)
    copy.storage_.emplace_hint(copy.storage_.end(), key, value.Clone());
  return copy;
}

void DictionaryValue::Set(std::string_view path, Value value) {
  DictionaryValue* dict = this;
  for (size_t dot; (dot = path.find(kPathSeparator)) != std::string_view::npos;) {
    std::string_view key = path.substr(0, dot);
    path.remove_prefix(dot + 1);
    Value* child = dict->Find(key);
    if (!child || !child->is_dict()) {
      dict->SetWithoutPathExpansion(key, Value(Value::Type::DICTIONARY));
      child = dict->Find(key);
    }
    dict = &child->GetDict();
  }
  dict->SetWithoutPathExpansion(path, std::move(value));
}

void DictionaryValue::SetInteger(std::string_view path, int value) { Set(path, Value(value)); }
void DictionaryValue::SetDouble(std::string_view path, double value) { Set(path, Value(value)); }
void DictionaryValue::SetString(std::string_view path, std::string_view value) {
  Set(path, Value(value));
}
void DictionaryValue::SetString(std::string_view path, std::wstring_view value) {
  Set(path, Value(value));
}

const Value* DictionaryValue::FindPath(std::string_view path) const {
  const DictionaryValue* dict = this;
  for (size_t dot; (dot = path.find(kPathSeparator)) != std::string_view::npos;) {
    const Value* child = dict->Find(path.substr(0, dot));
    if (!child || !child->is_dict()) return nullptr;
    dict = &child->GetDict();
    path.remove_prefix(dot + 1);
  }
  return dict->Find(path);
}

Value* DictionaryValue::FindPath(std::string_view path) {
  return const_cast<Value*>(std::as_const(*this).FindPath(path));
}

bool DictionaryValue::Get(std::string_view path, const Value** out) const {
  return ExtractNode(FindPath(path), out);
}
bool DictionaryValue::Get(std::string_view path, Value** out) {
  return ExtractNode(FindPath(path), out);
}
bool DictionaryValue::GetBoolean(std::string_view path, bool* out) const {
  return Extract(FindPath(path), out);
}
bool DictionaryValue::GetInteger(std::string_view path, int* out) const {
  return Extract(FindPath(path), out);
}
bool DictionaryValue::GetDouble(std::string_view path, double* out) const {
  return Extract(FindPath(path), out);
}
bool DictionaryValue::GetString(std::string_view path, std::string* out) const {
  return Extract(FindPath(path), out);
}
bool DictionaryValue::GetString(std::string_view path, std::wstring* out) const {
  return Extract(FindPath(path), out);
}
bool DictionaryValue::GetDictionary(std::string_view path, const DictionaryValue** out) const {
  return Extract(FindPath(path), out);
}
bool DictionaryValue::GetDictionary(std::string_view path, DictionaryValue** out) {
  return Extract(FindPath(path), out);
}
bool DictionaryValue::GetList(std::string_view path, const ListValue** out) const {
  return Extract(FindPath(path), out);
}
bool DictionaryValue::GetList(std::string_view path, ListValue** out) {
  return Extract(FindPath(path), out);
}

bool DictionaryValue::Remove(std::string_view path, Value* out_value) {
  size_t dot = path.rfind(kPathSeparator);
  if (dot == std::string_view::npos) return RemoveWithoutPathExpansion(path, out_value);
  DictionaryValue* parent = nullptr;
  if (!GetDictionary(path.substr(0, dot), &parent)) return false;
  return parent->RemoveWithoutPathExpansion(path.substr(dot + 1), out_value);
}

const Value* DictionaryValue::Find(std::string_view key) const {
  auto it = storage_.find(key);
  return it == storage_.end() ? nullptr : &it->second;
}

Value* DictionaryValue::Find(std::string_view key) {
  auto it = storage_.find(key);
  return it == storage_.end() ? nullptr : &it->second;
}

void DictionaryValue::SetWithoutPathExpansion(std::string_view key, Value value) {
  auto it = storage_.find(key);
  if (it != storage_.end()) {
    it->second = std::move(value);
  } else {
    storage_.emplace_hint(it, std::string(key), std::move(value));
  }
}

bool DictionaryValue::GetBooleanWithoutPathExpansion(std::string_view key, bool* out) const {
  return Extract(Find(key), out);
}
bool DictionaryValue::GetIntegerWithoutPathExpansion(std::string_view key, int* out) const {
  return Extract(Find(key), out);
}
bool DictionaryValue::GetStringWithoutPathExpansion(std::string_view key, std::string* out) const {
  return Extract(Find(key), out);
}
bool DictionaryValue::GetStringWithoutPathExpansion(std::string_view key, std::wstring* out) const {
  return Extract(Find(key), out);
}
bool DictionaryValue::GetDictionaryWithoutPathExpansion(std::string_view key,
                                                        const DictionaryValue** out) const {
  return Extract(Find(key), out);
}
bool DictionaryValue::GetDictionaryWithoutPathExpansion(std::string_view key,
                                                        DictionaryValue** out) {
  return Extract(Find(key), out);
}
bool DictionaryValue::GetListWithoutPathExpansion(std::string_view key,
                                                  const ListValue** out) const {
  return Extract(Find(key), out);
}
bool DictionaryValue::GetListWithoutPathExpansion(std::string_view key, ListValue** out) {
  return Extract(Find(key), out);
}

bool DictionaryValue::RemoveWithoutPathExpansion(std::string_view key, Value* out_value) {
  auto it = storage_.find(key);
  if (it == storage_.end()) return false;
  if (out_value) *out_value = std::move(it->second);
  storage_.erase(it);
  return true;
}

void DictionaryValue::MergeDictionary(const DictionaryValue& other) {
  for (const auto& [key, value] : other.storage_) {
    Value* mine = Find(key);
    if (value.is_dict() && mine && mine->is_dict()) {
      mine->GetDict().MergeDictionary(value.GetDict());
    } else {
      SetWithoutPathExpansion(key, value.Clone());
    }
  }
}

bool operator==(const DictionaryValue& a, const DictionaryValue& b) {
  return a.storage_ == b.storage_;
}

// --- ListValue

ListValue::ListValue() = default;
ListValue::ListValue(ListValue&&) noexcept = default;
ListValue& ListValue::operator=(ListValue&&) noexcept = default;
ListValue::~ListValue() = default;

ListValue ListValue::Clone() const {
  ListValue copy;
  copy.storage_.reserve(storage_.size());
  for (const Value& value : storage_) copy.storage_.push_back(value.Clone());
  return copy;
}

void ListValue::Append(Value value) { storage_.push_back(std::move(value)); }
void ListValue::AppendString(std::string_view value) { storage_.emplace_back(value); }
void ListValue::AppendString(std::wstring_view value) { storage_.emplace_back(value); }

bool operator==(const ListValue& a, const ListValue& b) { return a.storage_ == b.storage_; }

// --- Value

Value::Value() = default;

Value::Value(Type type) {
  switch (type) {
    case Type::NONE:
      break;
    case Type::BOOLEAN:
      data_ = false;
      break;
    case Type::INTEGER:
      data_ = 0;
      break;
    case Type::DOUBLE:
      data_ = 0.0;
      break;
    case Type::STRING:
      data_ = std::string();
      break;
    case Type::BINARY:
      data_ = BlobStorage();
      break;
    case Type::DICTIONARY:
      data_ = DictionaryValue();
      break;
    case Type::LIST:
      data_ = ListValue();
      break;
  }
}

Value::Value(bool value) : data_(value) {}
Value::Value(int value) : data_(value) {}
Value::Value(double value) : data_(value) {}
Value::Value(const char* value) : data_(std::string(value)) {}
Value::Value(std::string_view value) : data_(std::string(value)) {}
Value::Value(std::string&& value) : data_(std::move(value)) {}
Value::Value(const wchar_t* value) : data_(WideToUTF8(value)) {}
Value::Value(std::wstring_view value) : data_(WideToUTF8(value)) {}
Value::Value(BlobStorage value) : data_(std::move(value)) {}
Value::Value(DictionaryValue value) : data_(std::move(value)) {}
Value::Value(ListValue value) : data_(std::move(value)) {}

Value::Value(Value&&) noexcept = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

Value Value::Clone() const {
  Value copy;
  std::visit(
      [&copy](const auto& data) {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, DictionaryValue> || std::is_same_v<T, ListValue>) {
          copy.data_ = data.Clone();
        } else {
          copy.data_ = data;
        }
      },
      data_);
  return copy;
}

bool Value::GetBool() const {
  CHECK(is_bool());
  return std::get<bool>(data_);
}

int Value::GetInt() const {
  CHECK(is_int());
  return std::get<int>(data_);
}

double Value::GetDouble() const {
  if (is_int()) return std::get<int>(data_);
  CHECK(is_double());
  return std::get<double>(data_);
}

const std::string& Value::GetString() const {
  CHECK(is_string());
  return std::get<std::string>(data_);
}

const Value::BlobStorage& Value::GetBlob() const {
  CHECK(is_blob());
  return std::get<BlobStorage>(data_);
}

const DictionaryValue& Value::GetDict() const {
  CHECK(is_dict());
  return std::get<DictionaryValue>(data_);
}

DictionaryValue& Value::GetDict() {
  CHECK(is_dict());
  return std::get<DictionaryValue>(data_);
}

const ListValue& Value::GetList() const {
  CHECK(is_list());
  return std::get<ListValue>(data_);
}

ListValue& Value::GetList() {
  CHECK(is_list());
  return std::get<ListValue>(data_);
}

const DictionaryValue* Value::GetIfDict() const { return std::get_if<DictionaryValue>(&data_); }
DictionaryValue* Value::GetIfDict() { return std::get_if<DictionaryValue>(&data_); }
const ListValue* Value::GetIfList() const { return std::get_if<ListValue>(&data_); }
ListValue* Value::GetIfList() { return std::get_if<ListValue>(&data_); }

bool Value::GetAsBoolean(bool* out) const {
  if (!is_bool()) return false;
  if (out) *out = std::get<bool>(data_);
  return true;
}

bool Value::GetAsInteger(int* out) const {
  if (!is_int()) return false;
  if (out) *out = std::get<int>(data_);
  return true;
}

bool Value::GetAsDouble(double* out) const {
  if (!is_int() && !is_double()) return false;
  if (out) *out = GetDouble();
  return true;
}

bool Value::GetAsString(std::string* out) const {
  if (!is_string()) return false;
  if (out) *out = std::get<std::string>(data_);
  return true;
}

bool Value::GetAsString(std::wstring* out) const {
  if (!is_string()) return false;
  if (out) *out = UTF8ToWide(std::get<std::string>(data_));
  return true;
}

bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

}  // namespace base
