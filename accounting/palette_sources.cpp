/*
 * Feeds the command palette with persons whose name matches the query, walking the stored records
 * one by one and stopping early.
 */
#include "accounting/palette_sources.hpp"

#include "core/i18n/money.hpp"
#include "core/i18n/text.hpp"
#include "core/shell/palette.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace veldo::accounting {

namespace {

constexpr std::size_t kPersonsMax = 4;

void searchPersons(store::Store& store, std::string_view q, const shell::RecordAccess& access, JsonArray& out) {
  if (!access.persons) return;
  std::size_t found = 0;
  store.forEachRecordText(store::storeKey(store, "persons"), [&](std::string_view id, std::string_view text) {
    auto v = parseJsonText(text);
    if (!v || !v->is_object()) return true;
    const JsonObject& p = v->as_object();
    std::string_view name = jsonString(p, "name");
    if (!i18n::matchesSearch(name, q)) return true;
    // Without the right to see balances the hint stays empty, but the person is still listed.
    std::string hint = access.balances ? i18n::formatMoneyCompact(jsonNumberOr(p, "balance", 0)) : std::string();
    out.push_back(shell::paletteEntry("person", id, std::string(name), std::move(hint), name));
    // The fourth match makes this 4 < 4, which is false and ends the walk, so later records are
    // not parsed.
    return ++found < kPersonsMax;
  });
}

}  // namespace

void addPaletteSources() { shell::addPaletteSource({"person", 20, searchPersons}); }

}  // namespace veldo::accounting
