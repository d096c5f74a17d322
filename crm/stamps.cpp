/*
 * Keeps stamp cards inside a JSON list that the caller loads and saves. A card is found by the
 * trimmed name asked for, its count is read leniently, and changes are made in place.
 */
#include "crm/stamps.hpp"

#include <algorithm>
#include <cmath>

#include "core/i18n/utf8.hpp"
#include "core/store/store.hpp"

namespace veldo::crm {

namespace {

bool isCard(const Json& v) {
  if (!v.is_object()) return false;
  const Json* name = v.get_object().if_contains("name");
  return name && name->is_string();
}

// The pointer leads into `cards` and may dangle once the list grows. Among duplicates the first
// card wins.
JsonObject* cardOf(JsonArray& cards, std::string_view name) {
  for (auto& v : cards)
    if (isCard(v) && jsonString(v.get_object(), "name") == name) return &v.as_object();
  return nullptr;
}

// Text, negative and non-finite counts read as 0 and fractions are dropped, so 2.7 gives 2. The
// 1e9 cap keeps the cast within int.
int countOf(const JsonObject& card) {
  double n = jsonNumberOr(card, "n", 0);
  if (!std::isfinite(n) || n < 0) return 0;
  return static_cast<int>(std::min(std::floor(n), 1e9));
}

}  // namespace

int readStampGoal(const Json& stored) {
  auto n = jsonNumber(stored);
  if (!n || !std::isfinite(*n)) return kStampGoalDefault;
  return static_cast<int>(std::clamp(std::floor(*n), double{kStampGoalMin}, double{kStampGoalMax}));
}

int stampGoal(store::Store& store) { return readStampGoal(store.readJson(kStampGoalKey)); }

JsonArray loadStamps(const JsonArray& stored) {
  JsonArray out;
  for (const auto& v : stored)
    if (isCard(v)) out.push_back(v);
  return out;
}

int stampCount(const JsonArray& cards, std::string_view name) {
  // cardOf wants a mutable list, hence the cast; nothing is written through the pointer here.
  const JsonObject* c = cardOf(const_cast<JsonArray&>(cards), i18n::trimSpace(name));
  return c ? countOf(*c) : 0;
}

bool addStamp(JsonArray& cards, std::string_view name, int goal, std::string_view now) {
  std::string_view n = i18n::trimSpace(name);
  if (n.empty()) return false;
  JsonObject* c = cardOf(cards, n);
  int count = c ? countOf(*c) : 0;
  if (count >= goal) return false;
  if (!c) {
    cards.push_back(JsonObject{{"id", n}, {"name", n}, {"n", 0}});
    // Taken after the push, since it must point at the element inside the list.
    c = &cards.back().as_object();
  }
  (*c)["n"] = count + 1;
  (*c)["updatedAt"] = now;
  return true;
}

bool resetStamps(JsonArray& cards, std::string_view name, std::string_view now) {
  JsonObject* c = cardOf(cards, i18n::trimSpace(name));
  if (!c || countOf(*c) == 0) return false;
  (*c)["n"] = 0;
  (*c)["updatedAt"] = now;
  return true;
}

}  // namespace veldo::crm
