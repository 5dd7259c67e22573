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
  // Whether any reader has been applied.
  bool IsInitialized() const { return initialized_; }

  // Makes |state| decide its feature over any declaration and reader, the
  // last one forced for a name winning. The caller keeps |state| alive for
  // as long as the registry is read.
  void Force(const FeatureState* state);

  // Off when undeclared; otherwise the last state read for it when it may be
  // overridden, else its default; a forced state above all. Names compare
  // exactly.
  bool IsEnabled(std::string_view name) const;

  // What the readers said, in the order they said it, then the forced
  // states.
  std::vector<FeatureState> GetFeatureStates() const;

 private:
  const FeatureDeclaration* FindDeclaration(std::string_view name) const;

  std::vector<FeatureDeclaration> declarations_;
  std::vector<FeatureState> states_;
  std::vector<const FeatureState*> forced_states_;
  bool initialized_ = false;
};

// The process-wide registry, created on first use and never destroyed.
FeatureRegistry* GetFeatureRegistry();

bool IsFeatureEnabled(std::string_view name);

}  // namespace base

#endif  // BASE_FEATURES_FEATURE_REGISTRY_H_
