// A JSON-shaped value tree: what preference files, status files and the
// branding document are read into and written from. `Value` is one node of any
// type; `DictionaryValue` and `ListValue` are the containers it may hold, with
// the lookups the product calls. Values are move-only; `Clone()` is the deep
// copy. A value has no thread of its own: it belongs to whoever holds it.
//
// Dictionary lookups take a dotted path ("intl.app_locale" is the member
// app_locale of the dictionary intl); the ...WithoutPathExpansion forms take a
// key as it stands, dots and all. A lookup of the wrong type fails rather than
// converting, except that a double may be read from an integer.
#ifndef BASE_VALUES_H_
#define BASE_VALUES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace base {

class Value;
class ListValue;

class DictionaryValue {
 public:
  // Ordered by key, so that written documents have a stable key order.
  using Storage = std::map<std::string, Value, std::less<>>;

  DictionaryValue();
  DictionaryValue(DictionaryValue&&) noexcept;
  DictionaryValue& operator=(DictionaryValue&&) noexcept;
  DictionaryValue(const DictionaryValue&) = delete;
  DictionaryValue& operator=(const DictionaryValue&) = delete;
  ~DictionaryValue();

  DictionaryValue Clone() const;

  bool empty() const { return storage_.empty(); }
  size_t size() const { return storage_.size(); }
  Storage::const_iterator begin() const { return storage_.begin(); }
  Storage::const_iterator end() const { return storage_.end(); }
  Storage::iterator begin() { return storage_.begin(); }
  Storage::iterator end() { return storage_.end(); }
  void Clear() { storage_.clear(); }

  // Stores |value| at |path|, creating dictionaries on the way; a member on
  // the way that is not a dictionary is replaced by one.
  void Set(std::string_view path, Value value);
  void SetInteger(std::string_view path, int value);
  void SetDouble(std::string_view path, double value);
  void SetString(std::string_view path, std::string_view value);
  void SetString(std::string_view path, std::wstring_view value);

  // The node at |path|, or null.
  const Value* FindPath(std::string_view path) const;
  Value* FindPath(std::string_view path);

  bool Get(std::string_view path, const Value** out) const;
  bool Get(std::string_view path, Value** out);
  bool GetBoolean(std::string_view path, bool* out) const;
  bool GetInteger(std::string_view path, int* out) const;
  bool GetDouble(std::string_view path, double* out) const;
  bool GetString(std::string_view path, std::string* out) const;
  bool GetString(std::string_view path, std::wstring* out) const;
  bool GetDictionary(std::string_view path, const DictionaryValue** out) const;
  bool GetDictionary(std::string_view path, DictionaryValue** out);
  bool GetList(std::string_view path, const ListValue** out) const;
  bool GetList(std::string_view path, ListValue** out);

  // Removes the node at |path|; the dictionaries on the way stay. When
  // |out_value| is given it receives the removed node.
  bool Remove(std::string_view path, Value* out_value = nullptr);

  // The same operations on one key of this dictionary.
  bool HasKey(std::string_view key) const { return Find(key) != nullptr; }
  const Value* Find(std::string_view key) const;
  Value* Find(std::string_view key);
  void SetWithoutPathExpansion(std::string_view key, Value value);
  bool GetBooleanWithoutPathExpansion(std::string_view key, bool* out) const;
  bool GetIntegerWithoutPathExpansion(std::string_view key, int* out) const;
  bool GetStringWithoutPathExpansion(std::string_view key, std::string* out) const;
  bool GetStringWithoutPathExpansion(std::string_view key, std::wstring* out) const;
  bool GetDictionaryWithoutPathExpansion(std::string_view key, const DictionaryValue** out) const;
  bool GetDictionaryWithoutPathExpansion(std::string_view key, DictionaryValue** out);
  bool GetListWithoutPathExpansion(std::string_view key, const ListValue** out) const;
  bool GetListWithoutPathExpansion(std::string_view key, ListValue** out);
  bool RemoveWithoutPathExpansion(std::string_view key, Value* out_value = nullptr);

  // Deep merge: a dictionary of |other| is merged key by key into a
  // dictionary of the same name here; every other value of |other| replaces
  // what is here.
  void MergeDictionary(const DictionaryValue& other);

  friend bool operator==(const DictionaryValue& a, const DictionaryValue& b);

 private:
  Storage storage_;
};

class ListValue {
 public:
  using Storage = std::vector<Value>;

  ListValue();
  ListValue(ListValue&&) noexcept;
  ListValue& operator=(ListValue&&) noexcept;
  ListValue(const ListValue&) = delete;
  ListValue& operator=(const ListValue&) = delete;
  ~ListValue();

  ListValue Clone() const;

  bool empty() const { return storage_.empty(); }
  size_t size() const { return storage_.size(); }
  Storage::const_iterator begin() const { return storage_.begin(); }
  Storage::const_iterator end() const { return storage_.end(); }
  Storage::iterator begin() { return storage_.begin(); }
  Storage::iterator end() { return storage_.end(); }
  const Value& operator[](size_t index) const { return storage_[index]; }
  Value& operator[](size_t index) { return storage_[index]; }
  void Clear() { storage_.clear(); }

  void Append(Value value);
  void AppendString(std::string_view value);
  void AppendString(std::wstring_view value);

  friend bool operator==(const ListValue& a, const ListValue& b);

 private:
  Storage storage_;
};

class Value {
 public:
  enum class Type { NONE, BOOLEAN, INTEGER, DOUBLE, STRING, BINARY, DICTIONARY, LIST };
  using BlobStorage = std::vector<uint8_t>;

  // NONE.
  Value();
  // The empty value of |type|: false, 0, 0.0, "", no bytes, {} or [].
  explicit Value(Type type);
  explicit Value(bool value);
  explicit Value(int value);
  explicit Value(double value);
  // Text is kept as UTF-8; wide text is converted.
  explicit Value(const char* value);
  explicit Value(std::string_view value);
  explicit Value(std::string&& value);
  explicit Value(const wchar_t* value);
  explicit Value(std::wstring_view value);
  explicit Value(BlobStorage value);
  explicit Value(DictionaryValue value);
  explicit Value(ListValue value);
  // Any other pointer would silently become a bool.
  template <typename T>
  explicit Value(const T*) = delete;

  Value(Value&&) noexcept;
  Value& operator=(Value&&) noexcept;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value();

  Value Clone() const;

  Type type() const { return static_cast<Type>(data_.index()); }
  bool is_none() const { return type() == Type::NONE; }
  bool is_bool() const { return type() == Type::BOOLEAN; }
  bool is_int() const { return type() == Type::INTEGER; }
  bool is_double() const { return type() == Type::DOUBLE; }
  bool is_string() const { return type() == Type::STRING; }
  bool is_blob() const { return type() == Type::BINARY; }
  bool is_dict() const { return type() == Type::DICTIONARY; }
  bool is_list() const { return type() == Type::LIST; }

  // Checked access: the type must match (GetDouble also takes an integer).
  bool GetBool() const;
  int GetInt() const;
  double GetDouble() const;
  const std::string& GetString() const;
  const BlobStorage& GetBlob() const;
  const DictionaryValue& GetDict() const;
  DictionaryValue& GetDict();
  const ListValue& GetList() const;
  ListValue& GetList();

  // Null when the type differs.
  const DictionaryValue* GetIfDict() const;
  DictionaryValue* GetIfDict();
  const ListValue* GetIfList() const;
  ListValue* GetIfList();

  // False, leaving |out| alone, when the type differs (GetAsDouble also takes
  // an integer).
  bool GetAsBoolean(bool* out) const;
  bool GetAsInteger(int* out) const;
  bool GetAsDouble(double* out) const;
  bool GetAsString(std::string* out) const;
  bool GetAsString(std::wstring* out) const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  // The order of the alternatives is the order of Type.
  std::variant<std::monostate, bool, int, double, std::string, BlobStorage, DictionaryValue,
               ListValue>
      data_;
};

}  // namespace base

#endif  // BASE_VALUES_H_
