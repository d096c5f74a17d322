// Record edits on a parsed list, for stores kept as text and for Batch::readJson: the
// same outcome a row write has.
#include "core/store/keys.hpp"
#include "core/store/store_impl.hpp"

namespace veldo::store {

namespace {
// The index of the first match, or list.size() when there is none. Elements that are not objects
// are passed over.
std::size_t indexOf(const JsonArray& list, std::string_view store, std::string_view identity) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].is_object() && idOf(store, list[i].get_object()) == identity) return i;
  return list.size();
}
}  // namespace

void putInArray(JsonArray& list, std::string_view store, std::string_view identity, JsonObject record, Place place) {
  std::size_t at = indexOf(list, store, identity);
  // For [a, b, c] and a new b, Keep gives [a, b, c] with b replaced, Front gives [b, a, c] and any
  // other place [a, c, b]. Keep with an unknown identity falls through and appends.
  if (place == Place::Keep && at < list.size()) {
    list[at] = std::move(record);
    return;
  }
  if (at < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  if (place == Place::Front)
    list.insert(list.begin(), std::move(record));
  else
    list.push_back(std::move(record));
}

bool removeFromArray(JsonArray& list, std::string_view store, std::string_view identity) {
  bool removed = false;
  // Walks from the back, so that an erase moves only elements already checked. Every match goes,
  // where putInArray touches just the first.
  for (std::size_t i = list.size(); i-- > 0;) {
    if (list[i].is_object() && idOf(store, list[i].get_object()) == identity) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
    }
  }
  return removed;
}

}  // namespace veldo::store
