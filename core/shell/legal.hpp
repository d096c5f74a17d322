#pragma once
// The first-run state: whether a language was chosen, whether the three legal documents
// (privacy, terms, cookies) were accepted, and whether the guided tour has ended.
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::shell {

inline constexpr std::string_view kLegalKey = "veldo:legal";
inline constexpr std::string_view kOnboardedKey = "veldo:ui:onboarded";

// A legal record counts as accepted only when `privacy`, `terms` and `cookies` are all
// exactly true (not "true", not 1).
bool isLegalAccepted(const Json& record);
bool legalAccepted(store::Store& store);

enum class AcceptLegal { Accepted, NeedAll, WriteFailed };
// Writes {privacy, terms, cookies: true, at: now} only when all three answers are exactly
// true; anything less writes nothing.
AcceptLegal acceptLegal(store::Store& store, const JsonObject& answers);

struct FirstRunState {
  bool languageChosen = false;
  bool legalAccepted = false;
  bool onboarded = false;  // the tour ended (the key exists)
};
FirstRunState firstRunState(store::Store& store);

}  // namespace veldo::shell
