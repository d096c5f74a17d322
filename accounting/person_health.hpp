#pragma once
// The persons' data health checks and their repair:
//   mbOrphan (warn): memberships whose person is no person's name — id / the service
//     name (or "اشتراک") and the person (or "—") joined by " — "
//   personNoNo (info): persons without a customer number of at least 100 — name / name
//   personNoPhone (info): persons with an empty phone — name / name
//   health.fixNos: every person lacking a number gets one through the customer renumbering.
#include <cstddef>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::api {
class Registry;
}

namespace veldo::accounting {

// The customer renumbering applied to the persons: how many lacked a number, and the
// persons whose number it changed (a person without a name cannot be written alone and
// is left out).
struct NumberRepair {
  std::size_t lacking = 0;
  std::vector<JsonObject> changed;
};
NumberRepair assignCustomerNumbers(const JsonArray& persons);

// Adds the checks to the data health card and registers the repair.
void registerPersonHealth(api::Registry& registry);

}  // namespace veldo::accounting
