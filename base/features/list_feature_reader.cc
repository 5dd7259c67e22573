/*
 * Splits each string at "@" and appends a state when exactly two parts remain and the second is a
 * known number, so "a@2" yields {"a", false}.
 */
#include "base/features/list_feature_reader.h"

#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"

namespace base {

namespace {

constexpr char kStateSeparator[] = "@";
constexpr int kStoredEnabled = 1;
constexpr int kStoredDisabled = 2;

}  // namespace

void ListFeatureReader::ReadFeatures(std::vector<FeatureState>* states) {
  for (const Value& element : list_) {
    if (!element.is_string()) continue;
    const std::vector<std::string> parts = SplitString(
        element.GetString(), kStateSeparator, WhitespaceHandling::kTrim, SplitResult::kAll);
    int stored_state = 0;
    // Empty parts are kept by the split, so "@1" still has two and passes with an empty name,
    // while "a@1@2" has three and is skipped.
    if (parts.size() != 2 || !StringToInt(parts[1], &stored_state)) continue;
    if (stored_state == kStoredEnabled || stored_state == kStoredDisabled)
      states->push_back({parts[0], stored_state == kStoredEnabled});
  }
}

}  // namespace base
