/*
 * Reads and writes the legal acceptance record and gathers the first-run flags. The check on new
 * answers and the check on the stored record share one strict test, so the two cannot drift apart.
 */
#include "core/shell/legal.hpp"

#include "core/i18n/lang_store.hpp"
#include "core/store/clock.hpp"
#include "core/store/store.hpp"

namespace veldo::shell {

namespace {

constexpr std::string_view kDocuments[] = {"privacy", "terms", "cookies"};

// The type is tested before the value is read, so 1 or "true" gives false, as does a missing key.
bool exactlyTrue(const JsonObject& o, std::string_view key) {
  auto it = o.find(key);
  return it != o.end() && it->value().is_bool() && it->value().as_bool();
}

bool allThree(const JsonObject& o) {
  for (auto doc : kDocuments)
    if (!exactlyTrue(o, doc)) return false;
  return true;
}

}  // namespace

bool isLegalAccepted(const Json& record) { return record.is_object() && allThree(record.as_object()); }

bool legalAccepted(store::Store& store) { return isLegalAccepted(store.readJson(kLegalKey)); }

AcceptLegal acceptLegal(store::Store& store, const JsonObject& answers) {
  if (!allThree(answers)) return AcceptLegal::NeedAll;
  // The record must hold every name in kDocuments, or a fresh acceptance would read back as not
  // accepted. Other fields in the answers are not stored.
  JsonObject record{{"privacy", true}, {"terms", true}, {"cookies", true}, {"at", clock::nowIso()}};
  return store.writeJson(kLegalKey, record) ? AcceptLegal::Accepted : AcceptLegal::WriteFailed;
}

FirstRunState firstRunState(store::Store& store) {
  return FirstRunState{
      .languageChosen = i18n::languageChosen(store),
      .legalAccepted = legalAccepted(store),
      .onboarded = store.has(kOnboardedKey),
  };
}

}  // namespace veldo::shell
