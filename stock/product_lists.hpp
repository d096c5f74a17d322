#pragma once
// The `lists` document of a workspace: the units, suppliers and types the product form
// offers as suggestions. Every product saved from the form (and every imported row)
// adds its unit, supplier and type when they are new.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::stock {

struct ProductLists {
  std::vector<std::string> units;
  std::vector<std::string> sellers;
  std::vector<std::string> types;
};

// The default units: kilogram, piece, pack, carton (in Persian, as the program ships).
std::vector<std::string> defaultUnits();

// The stored value read tolerantly: not an object gives the defaults; `units` missing
// or empty gives the default units; entries that are not texts are dropped; `sellers`
// and `types` fall back to empty lists.
ProductLists readLists(const Json& stored);
JsonObject toJson(const ProductLists& lists);

// The unit suggestions as the product form offers them: each default unit still in its
// shipped Persian text shown in the interface language, every other unit as typed, each
// text once (a unit typed in English after its Persian default is not offered twice).
std::vector<std::string> shownUnits(const ProductLists& lists);

// Appends each trimmed, non-empty value that its list does not hold yet. True when
// something was added (only then is the document written).
bool rememberListValues(ProductLists& lists, std::string_view unit, std::string_view seller, std::string_view type);

// rememberListValues for many products (an import): the values the lists hold are looked
// up by key instead of along the lists. Seeded with the lists it will be given.
class ListRecorder {
 public:
  explicit ListRecorder(const ProductLists& lists);
  bool remember(ProductLists& lists, std::string_view unit, std::string_view seller, std::string_view type);

 private:
  std::unordered_set<std::string> units_, sellers_, types_;
};

}  // namespace veldo::stock
