/*
 * Looks a store name up in the fixed list by exact, case-sensitive match.
 */
#include "crm/person_stores.hpp"

#include <algorithm>

namespace veldo::crm {

bool namesPerson(std::string_view storeName) {
  return std::find(kPersonStores.begin(), kPersonStores.end(), storeName) != kPersonStores.end();
}

}  // namespace veldo::crm
