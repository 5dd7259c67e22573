// Named features with a default and an override rule. A registry is filled
// on one thread (declarations, then readers) and only read afterwards, from
// any thread.
#ifndef BASE_FEATURES_FEATURE_REGISTRY_H_
#define BASE_FEATURES_FEATURE_REGISTRY_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/features/feature_reader.h"

namespace base {

struct FeatureDeclaration {
  std::string name;
  bool enabled_by_default = false;
  bool overridable = false;
};

class FeatureRegistry {
 public:
  FeatureRegistry() = default;
  FeatureRegistry(const FeatureRegistry&) = delete;
  FeatureRegistry& operator=(const FeatureRegistry&) = delete;

  // A repeated name is kept, but only its first declaration counts.
  void Register(std::string_view name, bool enabled_by_default, bool overridable);

  // Appends the reader's states after those of earlier readers, so that a
  // later reader wins for an overridable feature.
  void Initialize(FeatureReader* reader);

  // Off when undeclared; otherwise the last state read for it when it may be
  // overridden, else its default. Names compare exactly.
  bool IsEnabled(std::string_view name) const;

  // What the readers said, in the order they said it.
  const std::vector<FeatureState>& GetFeatureStates() const { return states_; }

 private:
  const FeatureDeclaration* FindDeclaration(std::string_view name) const;

  std::vector<FeatureDeclaration> declarations_;
  std::vector<FeatureState> states_;
};

// The process-wide registry, created on first use and never destroyed.
FeatureRegistry* GetFeatureRegistry();

bool IsFeatureEnabled(std::string_view name);

}  // namespace base

#endif  // BASE_FEATURES_FEATURE_REGISTRY_H_
