// Reads the "--with-feature:<name>" switches of a command line: no value or
// "on" enables, "off" disables, anything else is ignored with a warning.
#ifndef BASE_FEATURES_COMMAND_LINE_FEATURE_READER_H_
#define BASE_FEATURES_COMMAND_LINE_FEATURE_READER_H_

#include "base/features/feature_reader.h"

namespace base {

class CommandLine;

class CommandLineFeatureReader : public FeatureReader {
 public:
  // |command_line| must outlive the reader.
  explicit CommandLineFeatureReader(const CommandLine& command_line)
      : command_line_(command_line) {}

  // In switch-name order.
  void ReadFeatures(std::vector<FeatureState>* states) override;

 private:
  const CommandLine& command_line_;
};

}  // namespace base

#endif  // BASE_FEATURES_COMMAND_LINE_FEATURE_READER_H_
