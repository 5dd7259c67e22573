#include "base/version.h"

#include <algorithm>

#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"

namespace base {

Version::Version(std::string_view text) {
  std::vector<uint32_t> components;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    const std::string_view piece = text.substr(start, dot - start);
    unsigned value = 0;
    if (piece.empty() ||
        !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        !StringToUint(piece, &value)) {
      return;
    }
    components.push_back(value);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  components_ = std::move(components);
}

int Version::CompareTo(const Version& other) const {
  const size_t count = std::max(components_.size(), other.components_.size());
  for (size_t i = 0; i < count; ++i) {
    const uint32_t a = i < components_.size() ? components_[i] : 0;
    const uint32_t b = i < other.components_.size() ? other.components_[i] : 0;
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

std::string Version::GetString() const {
  std::string text;
  for (uint32_t component : components_) {
    if (!text.empty()) text += '.';
    text += std::to_string(component);
  }
  return text;
}

}  // namespace base
