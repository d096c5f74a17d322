/*
 * Passes the store's change notices on to the kept values that watch the key, through one listener
 * held for this object's lifetime.
 */
#include "core/store/derived.hpp"

#include "core/store/store.hpp"

namespace veldo::store {

DerivedValues::DerivedValues(Store& store) : store_(store) {
  listener_ = store_.onReplace(
      {[this](std::string_view key) { return watches(key); }, [this](const Replaced& before) { heard(before); }});
}

// The callbacks capture this object's address, so they must not outlive it.
DerivedValues::~DerivedValues() { store_.offReplace(listener_); }

void DerivedValues::drop(std::string_view name) {
  if (auto it = values_.find(name); it != values_.end()) values_.erase(it);
}

bool DerivedValues::watches(std::string_view key) const {
  for (const auto& [name, value] : values_)
    if (value->watches(key)) return true;
  return false;
}

void DerivedValues::heard(const Replaced& before) {
  // A value must not drop itself while hearing, since that would invalidate the loop's iterator.
  for (const auto& [name, value] : values_)
    if (value->watches(before.key)) value->heard(before);
}

}  // namespace veldo::store
