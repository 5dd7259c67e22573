#include "crash_reporter/parameters_map.h"

#include "base/strings/utf_string_conversions.h"

namespace tarna {

bool ParametersMap::Has(std::wstring_view name) const { return values_.contains(name); }

void ParametersMap::Set(std::string_view name, std::string_view value) {
  Set(base::UTF8ToWide(name), base::UTF8ToWide(value));
}

void ParametersMap::Set(std::wstring_view name, std::wstring_view value) {
  values_.emplace(std::wstring(name), std::wstring(value));
}

void ParametersMap::SetUint32(std::wstring_view name, uint32_t value) {
  Set(name, std::to_wstring(value));
}

void ParametersMap::SetInt64(std::wstring_view name, int64_t value) {
  Set(name, std::to_wstring(value));
}

void ParametersMap::SetUint64(std::wstring_view name, uint64_t value) {
  Set(name, std::to_wstring(value));
}

}  // namespace tarna
