/*
 * Decides whether a feature is on from three lists: forced states, declarations and the states
 * that readers appended. IsEnabled consults them in that order and stops at the first that settles
 * the name. The lists are plain vectors without a lock, so filling them must be over before other
 * threads read.
 */
#include "base/features/feature_registry.h"

#include <algorithm>
#include <ranges>

namespace base {

void FeatureRegistry::Register(std::string_view name, bool enabled_by_default, bool overridable) {
  declarations_.push_back({std::string(name), enabled_by_default, overridable});
}

void FeatureRegistry::Initialize(FeatureReader* reader) {
  initialized_ = true;
  reader->ReadFeatures(&states_);
}

void FeatureRegistry::Force(const FeatureState* state) { forced_states_.push_back(state); }

bool FeatureRegistry::IsEnabled(std::string_view name) const {
  for (const FeatureState* forced : std::views::reverse(forced_states_)) {
    // Settled before the declaration is looked up, so forcing works for a fixed feature and for an
    // undeclared one.
    if (forced->name == name) return forced->enabled;
  }
  const FeatureDeclaration* declaration = FindDeclaration(name);
  if (!declaration) return false;
  if (declaration->overridable) {
    // Searched from the back: after {"x", true} and then {"x", false}, the answer is false.
    auto latest = std::ranges::find(std::views::reverse(states_), name, &FeatureState::name);
    if (latest != std::views::reverse(states_).end()) return latest->enabled;
  }
  return declaration->enabled_by_default;
}

std::vector<FeatureState> FeatureRegistry::GetFeatureStates() const {
  std::vector<FeatureState> states = states_;
  for (const FeatureState* forced : forced_states_) states.push_back(*forced);
  return states;
}

const FeatureDeclaration* FeatureRegistry::FindDeclaration(std::string_view name) const {
  // The first match is what makes a repeated declaration count for nothing. The pointer leads into
  // the vector, so it must not be kept across a Register.
  auto it = std::ranges::find(declarations_, name, &FeatureDeclaration::name);
  return it == declarations_.end() ? nullptr : &*it;
}

FeatureRegistry* GetFeatureRegistry() {
  // C++ initialises a local static once even when threads race, so concurrent first callers get
  // the same registry.
  static FeatureRegistry* registry = new FeatureRegistry();
  return registry;
}

bool IsFeatureEnabled(std::string_view name) { return GetFeatureRegistry()->IsEnabled(name); }

}  // namespace base
