#include "crm/club_query.hpp"

#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "accounting/persons.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "crm/club_digest.hpp"

namespace veldo::crm {

namespace {

// The list keys of the current workspace that the figures are kept under.
struct Lists {
  std::string transactions, serviceSales;
  explicit Lists(store::Store& st)
      : transactions(store::storeKey(st, "transactions")), serviceSales(store::storeKey(st, "service_sales")) {}
};

// A query that reads the figures; the SQL is the program's own, so a refusal is a fault.
store::SqliteStatement figuresQuery(store::Store& st, std::string_view sql) {
  store::SqliteStatement q = st.query(sql);
  if (!q.valid()) throw std::runtime_error("club figures query refused");
  return q;
}

// The name of a product record's text; empty when it has none.
std::string productName(std::string_view text) {
  auto parsed = parseJsonText(text);
  if (!parsed || !parsed->is_object()) return {};
  return std::string(jsonString(parsed->as_object(), "name"));
}

constexpr const char* kPersonRows =
    "SELECT person, sum(records), sum(paid), sum(cents), sum(pos), min(first), max(last) FROM club_people "
    "WHERE list IN (?1, ?2)";

CustomerFigures figuresOfRow(const store::SqliteStatement& q) {
  CustomerFigures f;
  f.records = static_cast<int>(q.columnInt(1));
  f.totals.count = static_cast<int>(q.columnInt(2));
  f.totals.total = fromCents(q.columnInt(3));
  f.pos = static_cast<int>(q.columnInt(4));
  f.instore = f.totals.count - f.pos;
  if (!q.columnIsNull(5)) f.first = std::string(q.columnText(5));
  if (!q.columnIsNull(6)) f.totals.last = std::string(q.columnText(6));
  return f;
}

}  // namespace

JsonArray clubPersons(store::Store& st) { return accounting::loadPersons(st.readList(store::storeKey(st, "persons"))); }

std::map<std::string, CustomerFigures, std::less<>> clubCustomers(store::Store& st) {
  Lists lists(st);
  auto q = figuresQuery(st, std::string(kPersonRows) + " GROUP BY person ORDER BY person");
  q.bind(1, lists.transactions).bind(2, lists.serviceSales);
  std::map<std::string, CustomerFigures, std::less<>> out;
  // Grouped by person, the rows come in its byte order: each goes to the map's end.
  while (q.step()) out.emplace_hint(out.end(), std::string(q.columnText(0)), figuresOfRow(q));
  return out;
}

CustomerFigures clubCustomer(store::Store& st, std::string_view name) {
  Lists lists(st);
  auto q = figuresQuery(st, std::string(kPersonRows) + " AND person=?3 GROUP BY person");
  q.bind(1, lists.transactions).bind(2, lists.serviceSales).bind(3, i18n::trimSpace(name));
  return q.step() ? figuresOfRow(q) : CustomerFigures{};
}

VisitStats clubVisitStats(store::Store& st, std::string_view name) {
  Lists lists(st);
  auto q = figuresQuery(st,
                        "SELECT count(DISTINCT day), min(day), max(day) FROM club_visits "
                        "WHERE list IN (?1, ?2) AND person=?3");
  q.bind(1, lists.transactions).bind(2, lists.serviceSales).bind(3, i18n::trimSpace(name));
  if (!q.step() || q.columnInt(0) == 0) return {};
  return visitStats(static_cast<int>(q.columnInt(0)), q.columnText(1), q.columnText(2));
}

std::map<std::string, int, std::less<>> clubItemCounts(store::Store& st, std::string_view name) {
  Lists lists(st);
  // Each product the customer bought, with its record as it is now.
  auto q = figuresQuery(st,
                        "SELECT i.n, r.text FROM club_items i "
                        "JOIN records r ON r.list=(SELECT id FROM lists WHERE key=?3) AND r.identity=i.product "
                        "WHERE i.list=?1 AND i.person=?2");
  q.bind(1, lists.transactions).bind(2, i18n::trimSpace(name)).bind(3, store::storeKey(st, "products"));
  std::map<std::string, int, std::less<>> out;
  while (q.step())
    if (std::string item = productName(q.columnText(1)); !item.empty())
      out[std::move(item)] += static_cast<int>(q.columnInt(0));
  return out;
}

std::map<std::string, std::string, std::less<>> clubTopItems(store::Store& st, i18n::Lang lang) {
  Lists lists(st);
  // The names of the products bought, each record read once.
  std::unordered_map<std::string, std::string> names;
  {
    auto q = figuresQuery(st,
                          "SELECT identity, text FROM records WHERE list=(SELECT id FROM lists WHERE key=?2) "
                          "AND identity IN (SELECT product FROM club_items WHERE list=?1)");
    q.bind(1, lists.transactions).bind(2, store::storeKey(st, "products"));
    while (q.step())
      if (std::string n = productName(q.columnText(1)); !n.empty()) names.emplace(q.columnText(0), std::move(n));
  }
  std::map<std::string, std::string, std::less<>> out;
  auto q = figuresQuery(st, "SELECT person, product, n FROM club_items WHERE list=?1 ORDER BY person");
  q.bind(1, lists.transactions);
  std::string person;
  std::map<std::string, int, std::less<>> counts;
  auto flush = [&] {
    if (std::string top = topItemOf(counts, lang); !top.empty()) out.emplace(person, std::move(top));
    counts.clear();
  };
  while (q.step()) {
    if (q.columnText(0) != person) {
      flush();
      person = std::string(q.columnText(0));
    }
    if (auto it = names.find(std::string(q.columnText(1))); it != names.end())
      counts[it->second] += static_cast<int>(q.columnInt(2));
  }
  flush();
  return out;
}

std::vector<ClubFigures::GrowthMonth> clubGrowth(store::Store& st, const std::vector<std::string>& months) {
  std::vector<ClubFigures::GrowthMonth> out;
  if (months.empty()) return out;
  Lists lists(st);
  std::map<std::string, ClubFigures::GrowthMonth*, std::less<>> byKey;
  out.reserve(months.size());
  for (const auto& m : months) byKey.emplace(m, &out.emplace_back(ClubFigures::GrowthMonth{m}));
  const std::string& from = months.front();
  const std::string& to = months.back();
  auto fresh = figuresQuery(st,
                            "SELECT substr(f, 1, 7) AS m, count(*) FROM "
                            "(SELECT min(first) AS f FROM club_people WHERE list IN (?1, ?2) GROUP BY person) "
                            "WHERE m >= ?3 AND m <= ?4 GROUP BY m");
  fresh.bind(1, lists.transactions).bind(2, lists.serviceSales).bind(3, from).bind(4, to);
  while (fresh.step())
    if (auto it = byKey.find(fresh.columnText(0)); it != byKey.end())
      it->second->fresh = static_cast<int>(fresh.columnInt(1));
  auto active = figuresQuery(st,
                             "SELECT month, count(DISTINCT person) FROM club_months "
                             "WHERE list IN (?1, ?2) AND month >= ?3 AND month <= ?4 GROUP BY month");
  active.bind(1, lists.transactions).bind(2, lists.serviceSales).bind(3, from).bind(4, to);
  while (active.step())
    if (auto it = byKey.find(active.columnText(0)); it != byKey.end())
      it->second->active = static_cast<int>(active.columnInt(1));
  return out;
}

std::vector<CouponUse> clubCouponUses(store::Store& st) {
  auto q = figuresQuery(st, "SELECT code, uses, sales, discount FROM club_coupons WHERE list=?1 AND uses>0");
  q.bind(1, store::storeKey(st, "transactions"));
  std::vector<CouponUse> out;
  while (q.step())
    out.push_back(CouponUse{std::string(q.columnText(0)), static_cast<int>(q.columnInt(1)), fromCents(q.columnInt(2)),
                            fromCents(q.columnInt(3))});
  sortCouponUses(out);
  return out;
}

}  // namespace veldo::crm
