// Reads feature states stored as a list of "<name>@1" (enabled) and
// "<name>@2" (disabled) strings; any other element is skipped silently.
#ifndef BASE_FEATURES_LIST_FEATURE_READER_H_
#define BASE_FEATURES_LIST_FEATURE_READER_H_

#include "base/features/feature_reader.h"
#include "base/values.h"

namespace base {

class ListFeatureReader : public FeatureReader {
 public:
  explicit ListFeatureReader(const ListValue& list) : list_(list.Clone()) {}

  // In list order.
  void ReadFeatures(std::vector<FeatureState>* states) override;

 private:
  ListValue list_;
};

}  // namespace base

#endif  // BASE_FEATURES_LIST_FEATURE_READER_H_
