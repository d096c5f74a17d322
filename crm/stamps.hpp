#pragma once
// Stamp cards (store `stamps`): one card per person, keyed by the person's name.
//   {id = name, name, n (stamps collected), updatedAt}
// Records without a text name are ignored. The number of stamps that fills a card is the
// device preference `veldo:ui:stampgoal`.
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::crm {

inline constexpr std::string_view kStampGoalKey = "veldo:ui:stampgoal";
inline constexpr int kStampGoalDefault = 8;
inline constexpr int kStampGoalMin = 1;
inline constexpr int kStampGoalMax = 20;

// A stored goal read: a number, whole and kept between 1 and 20; anything else is 8.
int readStampGoal(const Json& stored);
int stampGoal(store::Store& store);

// The cards that count: objects with a text name.
JsonArray loadStamps(const JsonArray& stored);

// The card's n (whole, at least 0), or 0 without a card.
int stampCount(const JsonArray& cards, std::string_view name);

// n becomes min(goal, n + 1), creating the card when missing. False (nothing changed)
// at the goal or for an empty name.
bool addStamp(JsonArray& cards, std::string_view name, int goal, std::string_view now);

// n becomes 0. False when there was nothing to clear.
bool resetStamps(JsonArray& cards, std::string_view name, std::string_view now);

}  // namespace veldo::crm
