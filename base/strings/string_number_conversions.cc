#include "base/strings/string_number_conversions.h"

#include <charconv>
#include <limits>

#include "base/strings/utf_string_conversions.h"

namespace base {
namespace {

template <typename T>
bool ParseWhole(std::string_view text, T* out) {
  if (text.empty()) return false;
  if constexpr (std::is_unsigned_v<T>) {
    if (text.front() == '-' || text.front() == '+') return false;
  }
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  *out = value;
  return true;
}

}  // namespace

bool StringToInt(std::string_view text, int* out) { return ParseWhole(text, out); }
bool StringToInt(std::wstring_view text, int* out) {
  return IsStringASCII(text) && StringToInt(WideToASCII(text), out);
}
bool StringToUint(std::string_view text, unsigned* out) { return ParseWhole(text, out); }
bool StringToUint(std::wstring_view text, unsigned* out) {
  return IsStringASCII(text) && StringToUint(WideToASCII(text), out);
}
bool StringToInt64(std::string_view text, int64_t* out) { return ParseWhole(text, out); }
bool StringToUint64(std::string_view text, uint64_t* out) { return ParseWhole(text, out); }

namespace {

std::string HexEncodeWithDigits(const void* bytes, size_t size, const char* digits) {
  const auto* data = static_cast<const unsigned char*>(bytes);
  std::string hex;
  hex.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    hex.push_back(digits[data[i] >> 4]);
    hex.push_back(digits[data[i] & 0xf]);
  }
  return hex;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string HexEncodeLower(const void* bytes, size_t size) {
  return HexEncodeWithDigits(bytes, size, "0123456789abcdef");
}

std::string HexEncode(const void* bytes, size_t size) {
  return HexEncodeWithDigits(bytes, size, "0123456789ABCDEF");
}

bool HexStringToBytes(std::string_view text, std::vector<uint8_t>* out) {
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = HexDigitValue(text[i]);
    int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return true;
}

}  // namespace base
