// A dotted version number ("51.0.2830.34"), parsed and compared component by
// component. A plain value; any thread.
#ifndef BASE_VERSION_H_
#define BASE_VERSION_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class Version {
 public:
  // An invalid version.
  Version() = default;
  // Decimal components separated by single dots, each at most 32 bits, with
  // nothing else around them: no blanks, signs or line ends. Invalid when
  // the text is not so.
  explicit Version(std::string_view text);

  bool IsValid() const { return !components_.empty(); }
  const std::vector<uint32_t>& components() const { return components_; }
  // Missing trailing components count as 0, so 1.2 equals 1.2.0. Both
  // versions must be valid.
  int CompareTo(const Version& other) const;
  std::string GetString() const;

 private:
  std::vector<uint32_t> components_;
};

}  // namespace base

#endif  // BASE_VERSION_H_
