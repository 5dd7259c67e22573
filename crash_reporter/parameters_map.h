// The named text parameters that one crash report carries to the collector.
// The first value given to a name is kept and later ones are ignored, so
// whoever sets a parameter first (the crashed client's own keys) wins over
// the reporter's defaults. Owned by one report; not thread-safe.
#ifndef CRASH_REPORTER_PARAMETERS_MAP_H_
#define CRASH_REPORTER_PARAMETERS_MAP_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tarna {

class ParametersMap {
 public:
  using Map = std::map<std::wstring, std::wstring, std::less<>>;

  ParametersMap() = default;
  ParametersMap(ParametersMap&&) = default;
  ParametersMap& operator=(ParametersMap&&) = default;

  bool Has(std::wstring_view name) const;

  // Each does nothing when |name| already has a value.
  void Set(std::string_view name, std::string_view value);  // UTF-8.
  void Set(std::wstring_view name, std::wstring_view value);
  // Decimal.
  void SetUint32(std::wstring_view name, uint32_t value);
  void SetInt64(std::wstring_view name, int64_t value);
  void SetUint64(std::wstring_view name, uint64_t value);

  const Map& values() const { return values_; }

 private:
  Map values_;
};

}  // namespace tarna

#endif  // CRASH_REPORTER_PARAMETERS_MAP_H_
