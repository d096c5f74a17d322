#include "crm/club_digest.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <tuple>
#include <utility>

#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/collation.hpp"
#include "core/i18n/dates.hpp"
#include "core/store/keys.hpp"
#include "core/store/record_text.hpp"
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

void ClubDigest::addText(std::string_view list, std::string_view text) { countText(list, text, true); }

void ClubDigest::removeText(std::string_view list, std::string_view text) { countText(list, text, false); }

void ClubDigest::countText(std::string_view list, std::string_view text, bool in) {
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
  if (in)
    figures_.add(list, record);
  else
    figures_.remove(list, record);
  if (list == kTransactions && text.find("\"coupon\":") != std::string_view::npos) {
    if (in)
      tally_.add(record);
    else
      tally_.remove(record);
  }
  topItems_.clear();
}

void ClubDigest::finish() {
  figures_.dropLookups();
  couponUses_ = tally_.result();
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

namespace {

// The records of the two purchase lists changed since the kept pass was brought up to
// date: each once, with its text then (none when it was not there).
struct ChangeLog {
  bool whole = false;  // a list was written whole, or too much changed: make the pass again
  std::vector<std::tuple<std::size_t, std::string, store::RecordText>> changed;  // list, identity, text
  std::set<std::pair<std::size_t, std::string>, std::less<>> seen;
  void clear() {
    whole = false;
    changed.clear();
    seen.clear();
  }
};

// Past this many changed records one pass over all of them costs less than the changes.
constexpr std::size_t kMaxLoggedChanges = 50'000;

struct KeptDigest {
  Source source;  // versions: transactions, service sales, products
  std::shared_ptr<ClubDigest> value;
  std::shared_ptr<ChangeLog> log;
  int listener = 0;
};

int listenForChanges(store::Store& st, const Source& source, const std::shared_ptr<ChangeLog>& log) {
  std::array<std::string, 2> keys = {source.versions[0].first, source.versions[1].first};
  std::weak_ptr<ChangeLog> weak = log;
  return st.onReplace({[keys](std::string_view key) { return key == keys[0] || key == keys[1]; },
                       [keys, weak](const store::Replaced& before) {
                         auto l = weak.lock();
                         if (!l || l->whole) return;
                         if (before.what != store::Replaced::What::Record || l->changed.size() >= kMaxLoggedChanges) {
                           l->clear();
                           l->whole = true;
                           return;
                         }
                         std::size_t list = before.key == keys[0] ? 0 : 1;
                         if (!l->seen.emplace(list, std::string(before.identity)).second) return;
                         l->changed.emplace_back(list, std::string(before.identity),
                                                 before.existed && before.record ? *before.record
                                                                                 : store::RecordText{});
                       }});
}

// Brings the kept pass up to the store from the changes heard; false when it must be made
// again. Only the purchase lists may have changed since it was made.
bool catchUp(store::Store& st, KeptDigest& kept) {
  // A version moved with nothing heard: written past the listeners, so nothing tells what.
  if (!kept.log || kept.log->whole || kept.log->changed.empty()) return false;
  ClubDigest& d = *kept.value;
  for (const auto& [list, identity, before] : kept.log->changed) {
    std::string_view name = list == 0 ? kTransactions : kServiceSales;
    if (before) d.removeText(name, before.text());
    if (auto now = st.getRecord(kept.source.versions[list].first, identity)) d.addText(name, toJsonText(*now));
  }
  d.finish();
  kept.log->clear();
  return true;
}

}  // namespace

std::shared_ptr<const ClubDigest> clubDigest(api::Context& ctx) {
  static KeptDigest kept;
  // The growth months end at today, so a new day makes the pass again.
  Source now = sourceNow(ctx, i18n::todayJalali(), {kTransactions, kServiceSales, kProducts});
  // The same store for certain: its undo stack, which it outlives, is the one the pass
  // was made with.
  bool ours = kept.value && ctx.undo && kept.source.owner.lock() == ctx.undo && kept.source.store == now.store;
  if (ours && stillGood(kept.source, now, ctx)) return kept.value;
  // Changed in place only when no caller still holds the pass; products name its items.
  if (ours && kept.source.today == now.today && kept.source.versions[2] == now.versions[2] &&
      kept.value.use_count() == 1 && catchUp(ctx.store, kept)) {
    kept.source = std::move(now);
    return kept.value;
  }
  // A listener left on another store finds its log gone and does nothing.
  if (ours && kept.listener) ctx.store.offReplace(kept.listener);
  kept = {};  // not two passes held at once
  std::shared_ptr<ChangeLog> log;
  int listener = 0;
  if (ctx.undo) {
    log = std::make_shared<ChangeLog>();
    listener = listenForChanges(ctx.store, now, log);
  }
  auto digest = std::make_shared<ClubDigest>(ctx.store.readList(now.versions[2].first),
                                             lastJalaliMonths(now.today, kClubGrowthMonths));
  for (std::size_t i = 0; i < 2; ++i)
    ctx.store.forEachRecordText(now.versions[i].first, [&](std::string_view, std::string_view text) {
      digest->addText(i == 0 ? kTransactions : kServiceSales, text);
      return true;
    });
  digest->finish();
  if (ctx.undo) kept = {std::move(now), digest, std::move(log), listener};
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
