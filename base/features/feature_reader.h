// Where the override states of named features come from: the command line,
// a stored list, or whatever a caller supplies. A reader is used once, on the
// thread that initialises a registry.
#ifndef BASE_FEATURES_FEATURE_READER_H_
#define BASE_FEATURES_FEATURE_READER_H_

#include <string>
#include <vector>

namespace base {

struct FeatureState {
  std::string name;
  bool enabled = false;

  friend bool operator==(const FeatureState&, const FeatureState&) = default;
};

class FeatureReader {
 public:
  virtual ~FeatureReader() = default;

  // Appends the states this reader knows, in its own order.
  virtual void ReadFeatures(std::vector<FeatureState>* states) = 0;
};

}  // namespace base

#endif  // BASE_FEATURES_FEATURE_READER_H_
