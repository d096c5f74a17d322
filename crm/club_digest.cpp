#include "crm/club_digest.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "accounting/persons.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/collation.hpp"
#include "core/i18n/dates.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace veldo::crm {

namespace {

constexpr std::string_view kTransactions = "transactions";
constexpr std::string_view kServiceSales = "service_sales";
constexpr std::string_view kProducts = "products";
constexpr std::string_view kPersons = "persons";

// What a kept result was made from: the program (its undo stack), the store, the day
// where it matters, and the version of each list read.
struct Source {
  std::weak_ptr<undo::UndoStack> owner;
  const store::Store* store = nullptr;
  std::string today;
  std::vector<std::pair<std::string, std::uint64_t>> versions;  // key → its version
};

Source sourceNow(api::Context& ctx, std::string today, std::initializer_list<std::string_view> lists) {
  Source s{ctx.undo, &ctx.store, std::move(today), {}};
  for (auto list : lists) {
    std::string k = store::storeKey(ctx.store, list);
    std::uint64_t v = ctx.store.keyVersion(k);
    s.versions.emplace_back(std::move(k), v);
  }
  return s;
}

// Whether a result kept from `kept` is still good now. A context without an undo stack
// keeps nothing (nothing tells its program apart from another).
bool stillGood(const Source& kept, const Source& now, api::Context& ctx) {
  return ctx.undo && kept.owner.lock() == ctx.undo && kept.store == now.store && kept.today == now.today &&
         kept.versions == now.versions;
}

template <typename T>
struct Kept {
  Source source;
  std::shared_ptr<const T> value;
};

}  // namespace

ClubDigest::ClubDigest(const JsonArray& products, std::vector<std::string> months)
    : figures_(products, noPersons_, std::move(months)) {}

void ClubDigest::addText(std::string_view list, std::string_view text) {
  if (!ClubFigures::mayCount(list, text)) return;
  // Parsed as parseJsonText does, into a buffer that is dropped whole afterwards: a
  // record is looked at once and never kept, and a million of them would otherwise cost
  // a million rounds of small allocations.
  alignas(std::max_align_t) unsigned char buffer[4096];
  boost::json::monotonic_resource memory(buffer, sizeof buffer);
  boost::json::parse_options options;
  options.max_depth = 64;
  boost::json::error_code ec;
  Json parsed = boost::json::parse(text, ec, boost::json::storage_ptr(&memory), options);
  if (ec || !parsed.is_object()) return;
  const JsonObject& record = parsed.get_object();
  figures_.add(list, record);
  if (list == kTransactions && text.find("\"coupon\":") != std::string_view::npos) tally_.add(record);
}

void ClubDigest::finish() {
  couponUses_ = tally_.result();
  tally_ = {};
  figures_.dropLookups();
}

const std::map<std::string, std::string, std::less<>>& ClubDigest::topItemOfCustomers(i18n::Lang lang) const {
  if (auto it = topItems_.find(lang); it != topItems_.end()) return it->second;
  auto& out = topItems_[lang];
  for (const auto& [name, f] : figures_.customers())
    if (std::string top = topItemOf(f.items, lang); !top.empty()) out.emplace(name, std::move(top));
  return out;
}

std::string topItemOf(const std::map<std::string, int, std::less<>>& counts, i18n::Lang lang) {
  // The largest count; among equal counts the least collation key, and among equal keys
  // the first in byte order (the map's order). Keys are made only for the ties.
  const std::string* best = nullptr;
  int bestCount = 0;
  std::string bestKey;
  bool keyed = false;
  for (const auto& [name, count] : counts) {
    if (best && count < bestCount) continue;
    if (best && count == bestCount) {
      if (!keyed) bestKey = i18n::collationKey(*best, lang), keyed = true;
      std::string k = i18n::collationKey(name, lang);
      if (!(k < bestKey)) continue;
      best = &name, bestKey = std::move(k);
      continue;
    }
    best = &name, bestCount = count, keyed = false;
  }
  return best ? *best : std::string();
}

std::shared_ptr<const ClubDigest> clubDigest(api::Context& ctx) {
  static Kept<ClubDigest> kept;
  // The growth months end at today, so a new day makes the pass again.
  Source now = sourceNow(ctx, i18n::todayJalali(), {kTransactions, kServiceSales, kProducts});
  if (kept.value && stillGood(kept.source, now, ctx)) return kept.value;
  kept.value.reset();  // not two passes held at once
  auto digest = std::make_shared<ClubDigest>(ctx.store.readList(now.versions[2].first),
                                             lastJalaliMonths(now.today, kClubGrowthMonths));
  for (std::size_t i = 0; i < 2; ++i)
    ctx.store.forEachRecordText(now.versions[i].first, [&](std::string_view, std::string_view text) {
      digest->addText(i == 0 ? kTransactions : kServiceSales, text);
      return true;
    });
  digest->finish();
  if (ctx.undo) kept = {std::move(now), digest};
  return digest;
}

std::shared_ptr<const JsonArray> clubPersons(api::Context& ctx) {
  static Kept<JsonArray> kept;
  Source now = sourceNow(ctx, {}, {kPersons});
  if (kept.value && stillGood(kept.source, now, ctx)) return kept.value;
  auto persons = std::make_shared<const JsonArray>(accounting::loadPersons(ctx.store.readList(now.versions[0].first)));
  if (ctx.undo) kept = {std::move(now), persons};
  return persons;
}

}  // namespace veldo::crm
