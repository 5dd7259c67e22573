#include "desktop/windows/installer/avro_stats/avro_codec.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/base64.h"
#include "crypto/secure_util.h"
#include "desktop/common/branding/build_settings.h"
#include "desktop/windows/installer/avro_stats/message_signer.h"

namespace installer {

namespace {

static_assert(sizeof(branding::kStatsSigningSalt) - 1 == 20, "the signing salt has 20 characters");

constexpr uint8_t kFrameMarker = 0x00;
constexpr uint8_t kBlockEnd = 0x00;
constexpr uint8_t kMoreBits = 0x80;
constexpr uint8_t kLowBits = 0x7F;
constexpr int kBitsPerGroup = 7;
constexpr int kMaxLongBytes = 10;

// The 32 raw tag bytes of `body`, as the signed forms carry them.
std::string TagOf(std::string_view body) {
  std::string tag;
  base::Base64Decode(
      SignPayload(branding::kStatsSigningPassword, body, branding::kStatsSigningSalt), &tag);
  return tag;
}

// Reads one value of a schema from the front of its input.
class Reader {
 public:
  explicit Reader(std::string_view input) : input_(input), item_budget_(input.size()) {}

  bool AtEnd() const { return input_.empty(); }

  bool Read(AvroDatum* datum) {
    switch (datum->type()) {
      case AvroType::kNone:
        return false;
      case AvroType::kNull:
        return true;
      case AvroType::kBoolean:
        return ReadBool(datum);
      case AvroType::kInt: {
        int64_t value;
        if (!ReadLong(&value) || value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max()) {
          return false;
        }
        datum->SetInt(static_cast<int32_t>(value));
        return true;
      }
      case AvroType::kLong: {
        int64_t value;
        if (!ReadLong(&value)) return false;
        datum->SetLong(value);
        return true;
      }
      case AvroType::kFloat: {
        uint64_t bits;
        if (!ReadLittleEndian(sizeof(float), &bits)) return false;
        datum->SetFloat(std::bit_cast<float>(static_cast<uint32_t>(bits)));
        return true;
      }
      case AvroType::kDouble: {
        uint64_t bits;
        if (!ReadLittleEndian(sizeof(double), &bits)) return false;
        datum->SetDouble(std::bit_cast<double>(bits));
        return true;
      }
      case AvroType::kString:
      case AvroType::kBytes: {
        std::string text;
        if (!ReadString(&text)) return false;
        datum->SetString(std::move(text));
        return true;
      }
      case AvroType::kEnum: {
        int64_t index;
        return ReadIndex(datum->schema().GetChildCount(), &index) &&
               datum->SetEnumIndex(static_cast<uint32_t>(index));
      }
      case AvroType::kUnion: {
        int64_t index;
        if (!ReadIndex(datum->schema().GetChildCount(), &index)) return false;
        AvroDatum* branch = datum->SelectBranch(static_cast<uint32_t>(index));
        return branch && Read(branch);
      }
      case AvroType::kRecord:
        for (size_t i = 0; i < datum->schema().GetChildCount(); ++i) {
          if (!Read(datum->GetChild(i))) return false;
        }
        return true;
      case AvroType::kArray:
        return ReadBlocks([&] { return Read(datum->AppendItem()); });
      case AvroType::kMap:
        return ReadBlocks([&] {
          std::string key;
          return ReadString(&key) && Read(datum->GetOrAddMapEntry(key));
        });
    }
    return false;
  }

 private:
  bool ReadByte(uint8_t* byte) {
    if (input_.empty()) return false;
    *byte = static_cast<uint8_t>(input_.front());
    input_.remove_prefix(1);
    return true;
  }

  bool ReadBool(AvroDatum* datum) {
    uint8_t byte;
    if (!ReadByte(&byte) || byte > 1) return false;
    datum->SetBool(byte == 1);
    return true;
  }

  bool ReadLong(int64_t* value) {
    uint64_t bits = 0;
    for (int i = 0; i < kMaxLongBytes; ++i) {
      uint8_t byte;
      if (!ReadByte(&byte)) return false;
      bits |= static_cast<uint64_t>(byte & kLowBits) << (kBitsPerGroup * i);
      if (!(byte & kMoreBits)) {
        *value = static_cast<int64_t>(bits >> 1) ^ -static_cast<int64_t>(bits & 1);
        return true;
      }
    }
    return false;
  }

  bool ReadLittleEndian(size_t size, uint64_t* bits) {
    if (input_.size() < size) return false;
    *bits = 0;
    for (size_t i = 0; i < size; ++i) {
      *bits |= static_cast<uint64_t>(static_cast<uint8_t>(input_[i])) << (8 * i);
    }
    input_.remove_prefix(size);
    return true;
  }

  bool ReadString(std::string* text) {
    int64_t length;
    if (!ReadLong(&length) || length < 0 || static_cast<uint64_t>(length) > input_.size()) {
      return false;
    }
    text->assign(input_.substr(0, static_cast<size_t>(length)));
    input_.remove_prefix(static_cast<size_t>(length));
    return true;
  }

  // A non-negative index below `count`.
  bool ReadIndex(size_t count, int64_t* index) {
    return ReadLong(index) && *index >= 0 && static_cast<uint64_t>(*index) < count;
  }

  // Blocks of items until a count of 0 or less. Every item is charged to the
  // budget before any is made.
  template <typename ReadItem>
  bool ReadBlocks(ReadItem read_item) {
    int64_t count;
    if (!ReadLong(&count)) return false;
    while (count > 0) {
      if (static_cast<uint64_t>(count) > item_budget_) return false;
      item_budget_ -= static_cast<size_t>(count);
      for (int64_t i = 0; i < count; ++i) {
        if (!read_item()) return false;
      }
      if (!ReadLong(&count)) return false;
    }
    return true;
  }

  std::string_view input_;
  // How many more items and entries the input can account for: one a byte.
  size_t item_budget_;
};

}  // namespace

AvroCodec::~AvroCodec() = default;

std::string AvroCodec::Encode(const AvroDatum& root) {
  buffer_.clear();
  Write(root);
  return std::exchange(buffer_, {});
}

std::string AvroCodec::EncodeSigned(const AvroDatum& root) {
  std::string body = Encode(root);
  return TagOf(body) + body;
}

std::string AvroCodec::EncodeWithSchemaId(const AvroDatum& root) {
  const auto id = static_cast<uint32_t>(root.schema().schema_id());
  std::string framed{static_cast<char>(kFrameMarker), static_cast<char>(id >> 24),
                     static_cast<char>(id >> 16), static_cast<char>(id >> 8),
                     static_cast<char>(id)};
  return framed + Encode(root);
}

std::unique_ptr<AvroDatum> AvroCodec::Decode(AvroSchemaRef schema, std::string_view bytes) {
  std::unique_ptr<AvroDatum> root = AvroDatum::Create(std::move(schema));
  Reader reader(bytes);
  if (!reader.Read(root.get()) || !reader.AtEnd()) return nullptr;
  return root;
}

std::unique_ptr<AvroDatum> AvroCodec::DecodeSigned(AvroSchemaRef schema, std::string_view bytes) {
  if (bytes.size() < kMessageTagSize) return nullptr;
  std::string_view body = bytes.substr(kMessageTagSize);
  std::string tag = TagOf(body);
  if (tag.size() != kMessageTagSize ||
      !crypto::SecureMemEqual(tag.data(), bytes.data(), kMessageTagSize)) {
    return nullptr;
  }
  return Decode(std::move(schema), body);
}

void AvroCodec::Write(const AvroDatum& datum) {
  switch (datum.type()) {
    case AvroType::kNone:
    case AvroType::kNull:
      break;
    case AvroType::kBoolean:
      buffer_.push_back(datum.GetBool() ? 1 : 0);
      break;
    case AvroType::kInt:
      WriteLong(datum.GetInt());
      break;
    case AvroType::kLong:
      WriteLong(datum.GetLong());
      break;
    case AvroType::kFloat: {
      uint32_t bits = std::bit_cast<uint32_t>(datum.GetFloat());
      for (size_t i = 0; i < sizeof(bits); ++i)
        buffer_.push_back(static_cast<char>(bits >> (8 * i)));
      break;
    }
    case AvroType::kDouble: {
      uint64_t bits = std::bit_cast<uint64_t>(datum.GetDouble());
      for (size_t i = 0; i < sizeof(bits); ++i)
        buffer_.push_back(static_cast<char>(bits >> (8 * i)));
      break;
    }
    case AvroType::kString:
    case AvroType::kBytes:
      WriteBytes(datum.GetString());
      break;
    case AvroType::kEnum:
      WriteLong(datum.GetEnumIndex());
      break;
    case AvroType::kUnion:
      WriteLong(datum.GetSelectedBranchIndex());
      if (datum.GetSelectedBranch()) Write(*datum.GetSelectedBranch());
      break;
    case AvroType::kRecord:
      for (const auto& field : datum.fields()) Write(*field);
      break;
    case AvroType::kArray:
      WriteLong(static_cast<int64_t>(datum.items().size()));
      if (datum.items().empty()) break;
      for (const auto& item : datum.items()) Write(*item);
      buffer_.push_back(kBlockEnd);
      break;
    case AvroType::kMap:
      WriteLong(static_cast<int64_t>(datum.entries().size()));
      if (datum.entries().empty()) break;
      for (const auto& [key, value] : datum.entries()) {
        WriteBytes(key);
        Write(*value);
      }
      buffer_.push_back(kBlockEnd);
      break;
  }
}

void AvroCodec::WriteLong(int64_t value) {
  uint64_t bits = (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
  while (bits & ~static_cast<uint64_t>(kLowBits)) {
    buffer_.push_back(static_cast<char>((bits & kLowBits) | kMoreBits));
    bits >>= kBitsPerGroup;
  }
  buffer_.push_back(static_cast<char>(bits));
}

void AvroCodec::WriteBytes(std::string_view bytes) {
  WriteLong(static_cast<int64_t>(bytes.size()));
  buffer_.append(bytes);
}

}  // namespace installer
