/*
 * Answers the club screens: the loyalty overview, its settings, the member edit, the CSV file, the
 * loyalty figures for a sale and the member card's QR code. Handlers that touch stored data first
 * ask refuseRead or refuseChange and return its reply if there is one. The overview and the file
 * share one path: purchase figures per customer are joined to person records by name, turned into
 * members with tier and points, and sorted by total. Those members hold pointers into the loaded
 * lists, which must therefore outlive them. Member edits work on a copy of the persons list that
 * is saved when all checks have passed.
 */
#include "crm/club_api.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "accounting/customer_numbers.hpp"
#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "accounting/reports.hpp"
#include "core/api/body_fields.hpp"
#include "core/api/list_window.hpp"
#include "core/api/registry.hpp"
#include "core/base_api/store_api.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/input_format.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"
#include "core/locks/access.hpp"
#include "core/store/keys.hpp"
#include "core/store/stage_list.hpp"
#include "core/store/store.hpp"
#include "core/undo/undo_api.hpp"
#include "crm/club_access.hpp"
#include "crm/club_figures.hpp"
#include "crm/club_query.hpp"
#include "crm/loyalty.hpp"
#include "crm/purchases.hpp"
#include "crm/sale_loyalty.hpp"
#include "crm/visits.hpp"
#include "sales/csv.hpp"
#include "sales/document.hpp"

namespace veldo::crm {

namespace {

// Window sizes handed to readWindow for the top and inactive lists, in the place where the
// birthdays list passes the shared default.
constexpr std::size_t kTopShown = 10;
constexpr std::size_t kInactiveShown = 20;
// Limits the recipients sent per group, not the group's count.
constexpr std::size_t kGroupMessagesMax = 100;
constexpr std::size_t kOtherTagsShown = 6;
// The least width of a growth bar in percent, so a month with a value of 0 still shows a sliver.
constexpr double kBarMinPct = 2;

std::string key(api::Context& ctx, std::string_view name) { return store::storeKey(ctx.store, name); }

// Copies the string entries and drops the rest, so callers may use get_string on each result
// without a check. A missing person field or one that is not an array gives an empty list.
JsonArray tagsOf(const JsonObject& person) {
  JsonArray out;
  if (const auto* t = person.if_contains("tags"); t && t->is_array())
    for (const auto& v : t->get_array())
      if (v.is_string()) out.push_back(v);
  return out;
}

// Empty when there is no person record or the record has no number, so callers can pass a null
// person straight through.
std::string customerNoText(const JsonObject* person) {
  if (!person) return {};
  auto no = accounting::customerNoOf(*person);
  return no ? i18n::localDigits(*no) : std::string();
}

// The number as ASCII digits, for the member card's QR code.
std::string customerNoAscii(const JsonObject* person) {
  if (!person) return {};
  auto no = accounting::customerNoOf(*person);
  return no ? i18n::numberText(*no) : std::string();
}

// An empty date stays empty instead of going through the date formatter.
std::string dateText(std::string_view stored) { return stored.empty() ? std::string() : i18n::showDate(stored); }

// The first person record of each name, as personNamed finds it, for lookups over every
// customer at once.
std::unordered_map<std::string_view, const JsonObject*> personsByName(const JsonArray& persons) {
  // Keys are views of the name strings and values are pointers to the records, both inside
  // `persons`. That array must stay alive and unchanged while the map is in use.
  std::unordered_map<std::string_view, const JsonObject*> out;
  out.reserve(persons.size());
  for (const auto& v : persons)
    if (v.is_object())
      if (const auto* n = v.get_object().if_contains("name"); n && n->is_string())
        out.try_emplace(std::string_view(n->get_string()), &v.get_object());
  return out;
}

using PersonsByName = std::unordered_map<std::string_view, const JsonObject*>;

// One purchasing customer as the club card and the file show it.
struct Member {
  std::string name;
  // Points into the Customers map the member was built from; set for each entry that members()
  // makes.
  const CustomerFigures* figures = nullptr;
  const JsonObject* person = nullptr;  // none when the name has no person record
  std::string tier;
  double points = 0;
};

using Customers = std::map<std::string, CustomerFigures, std::less<>>;

// Joins purchase figures to person records and returns them by total, highest first. The results
// point into `customers` and the persons array but not into `byName`, so a temporary index will
// do, as in csv().
std::vector<Member> members(const Customers& customers, const PersonsByName& byName, const LoyaltySettings& s) {
  std::vector<Member> out;
  for (const auto& [name, f] : customers) {
    if (f.totals.count == 0 && f.first.empty()) continue;  // menu orders only
    auto p = byName.find(std::string_view(name));
    Member m{name, &f, p == byName.end() ? nullptr : p->second, tierOf(f.totals.total, s), 0};
    // Redeemed points live on the person record, so a name without one has redeemed 0. This needs
    // `m.person`, which is why the points are filled in after the member is built.
    m.points = availablePoints(f.totals.total, m.person ? jsonNumberOr(*m.person, "pointsRedeemed", 0) : 0, s);
    out.push_back(std::move(m));
  }
  // The map yields names in sorted order and the stable sort keeps that order among equal totals:
  // A 500, B 900, C 500 becomes B, A, C. Ranks and windows thus stay the same between calls on the
  // same data.
  std::stable_sort(out.begin(), out.end(),
                   [](const Member& a, const Member& b) { return a.figures->totals.total > b.figures->totals.total; });
  return out;
}

// A member can have a count of 0, since members() keeps one whose first date is set; dividing by
// at least 1 covers that. A total of 300 over 4 purchases gives 75.
double average(const PurchaseTotals& t) { return accounting::money(t.total / std::max(1, t.count)); }

// Builds one row of the top list, with most figures given twice: raw for the program and as text
// in the current language. Visits and the favourite item are looked up per customer here, so the
// cost grows with the number of rows asked for. `rank` counts from 1 over the whole sorted list.
JsonObject topRow(store::Store& st, std::size_t rank, const Member& m) {
  const auto& t = m.figures->totals;
  auto visits = clubVisitStats(st, m.name);
  auto fav = clubFavouriteItem(st, m.name, i18n::currentLang());
  double balance = m.person ? accounting::moneyOf(*m.person, "balance") : 0;
  double avg = average(t);
  JsonObject row{{"rank", rank},
                 {"rankText", i18n::localDigits(static_cast<double>(rank))},
                 {"name", m.name},
                 {"known", m.person != nullptr},
                 {"customerNo", customerNoText(m.person)},
                 {"number", customerNoAscii(m.person)},
                 {"phone", m.person ? jsonString(*m.person, "phone") : ""},
                 {"tier", m.tier},
                 {"tierText", i18n::t(tierLabelKey(m.tier))},
                 {"stage", visits.stage},
                 {"stageText", visits.stage.empty() ? std::string() : i18n::t(stageLabelKey(visits.stage))},
                 {"tags", m.person ? tagsOf(*m.person) : JsonArray()},
                 {"count", t.count},
                 {"countText", i18n::localDigits(static_cast<double>(t.count))},
                 {"visits", visits.visits},
                 {"visitsText", i18n::localDigits(static_cast<double>(visits.visits))},
                 {"average", accounting::moneyJson(avg)},
                 {"averageText", i18n::formatMoney(avg)},
                 {"points", m.points},
                 {"pointsText", i18n::localDigits(m.points)},
                 {"last", dateText(t.last)},
                 {"note", m.person ? jsonString(*m.person, "note") : ""},
                 {"total", accounting::moneyJson(t.total)},
                 {"totalText", i18n::formatMoney(t.total)},
                 {"balance", accounting::moneyJson(balance)},
                 {"balanceText", i18n::formatMoney(balance)}};
  if (fav) {
    row["favourite"] = JsonObject{{"name", fav->name},
                                  {"count", fav->count},
                                  {"countText", i18n::localDigits(static_cast<double>(fav->count))}};
  } else {
    // Null is sent explicitly, so the field exists in each row.
    row["favourite"] = nullptr;
  }
  return row;
}

JsonObject messageRow(std::string_view name, std::string_view phone, std::string text, bool apple) {
  // The link is built first because `text` is moved into the row on the next line.
  std::string link = accounting::smsLink(phone, text, apple);
  return {{"name", name}, {"phone", phone}, {"text", std::move(text)}, {"link", std::move(link)}};
}

// Returns null for a name without a record; callers then show an empty phone.
const JsonObject* personIn(const PersonsByName& byName, std::string_view name) {
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

// Makes the message rows for one window of the birthdays. The window must have been read with the
// size of this same list, because `list[i]` is not checked.
JsonArray birthdayRows(const std::vector<accounting::Birthday>& list, const api::ListWindow& w,
                       const PersonsByName& persons, const LoyaltySettings& s, bool apple) {
  JsonArray out;
  std::string pct = i18n::localDigits(s.birthdayPct);
  for (std::size_t i = w.offset; i < w.end(); ++i) {
    const auto& b = list[i];
    const auto* p = personIn(persons, b.name);
    std::string_view phone = p ? jsonString(*p, "phone") : "";
    JsonObject row =
        messageRow(b.name, phone, i18n::fill(i18n::t("club.birthMsg"), {{"n", b.name}, {"p", pct}}), apple);
    row["date"] = dateText(b.date);
    row["inDays"] = b.inDays;
    // A birthday today gets its own wording; otherwise the badge is the number of days, a space
    // and the label.
    row["badge"] = b.inDays == 0 ? i18n::t("home.dueToday")
                                 : i18n::localDigits(static_cast<double>(b.inDays)) + " " + i18n::t("home.daysLeft");
    out.push_back(std::move(row));
  }
  return out;
}

// Turns the monthly counts into rows with bar widths. Both series share one scale, the largest
// value of either, so new and active customers can be compared by eye.
JsonArray growthRows(const std::vector<ClubFigures::GrowthMonth>& months) {
  int top = 0;
  for (const auto& m : months) top = std::max({top, m.fresh, m.active});
  // With a largest value of 8, a count of 1 gives 12.5, rounded to 13, 4 gives 50 and 0 is raised
  // to 2. When all months are 0 the least width is used and nothing is divided by zero.
  auto bar = [&](int v) { return top == 0 ? kBarMinPct : std::max(kBarMinPct, std::round(v * 100.0 / top)); };
  JsonArray out;
  for (const auto& m : months)
    out.push_back(JsonObject{{"key", m.key},
                             {"keyText", i18n::localDigits(m.key)},
                             {"fresh", m.fresh},
                             {"active", m.active},
                             {"text", i18n::localDigits(static_cast<double>(m.fresh)) + " • " +
                                          i18n::localDigits(static_cast<double>(m.active))},
                             {"freshPct", bar(m.fresh)},
                             {"activePct", bar(m.active)}});
  return out;
}

JsonObject settingsView(const LoyaltySettings& s) { return loyaltySettingsJson(s); }

// Loads persons, customers and settings once and derives the lists, counts and groups from them,
// so the parts of one reply agree. Long lists are computed whole and then cut to a window, which
// is how the counts can cover entries that are not sent.
Json view(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  // Read only: a purchase name without a person record is shown as it is and never
  // written as a new person here.
  const JsonArray persons = clubPersons(ctx.store);
  auto settings = loyaltySettings(ctx.store);
  std::string today = i18n::todayJalali();
  bool apple = api::bodyFlag(body, "appleTouch");
  const Customers customers = clubCustomers(ctx.store);
  const PersonsByName byName = personsByName(persons);
  // `list` points into `customers` and `persons`; both are const and stay in scope until the reply
  // is built.
  auto list = members(customers, byName, settings);

  // One window of each long list (the top customers, birthdays, inactive customers); the
  // counts are of the whole lists.
  api::ListWindow topWindow = api::readWindow(body, list.size(), kTopShown, api::kWindowMost, "top");
  JsonArray top;
  // The rank follows the position in the whole list, so a window with offset 10 starts at rank 11.
  for (std::size_t i = topWindow.offset; i < topWindow.end(); ++i) top.push_back(topRow(ctx.store, i + 1, list[i]));

  // Group message recipients per tier, as many as one copy takes.
  JsonObject groups{{"all", JsonArray()}, {"bronze", JsonArray()}, {"silver", JsonArray()}, {"gold", JsonArray()}};
  JsonObject groupCounts{{"all", 0}, {"bronze", 0}, {"silver", 0}, {"gold", 0}};
  for (const auto& m : list) {
    JsonObject who{{"name", m.name}, {"phone", m.person ? jsonString(*m.person, "phone") : ""}};
    // A member joins "all" and the group of their own tier. The tier must be a key of both objects
    // above: an unknown one would create a null entry, on which as_array throws. A new tier
    // therefore needs an entry in each.
    for (std::string_view g : {std::string_view("all"), std::string_view(m.tier)}) {
      auto& arr = groups[g].as_array();
      // The count goes on when the list is full: 130 gold members give 100 recipients and a count
      // of 130.
      if (arr.size() < kGroupMessagesMax) arr.push_back(who);
      groupCounts[g] = groupCounts[g].as_int64() + 1;
    }
  }

  // Persons who asked for no messages are counted apart (a person's name is its identity).
  std::vector<accounting::Birthday> birthdays;
  std::size_t excluded = 0;
  // The entries are moved out of the temporary result, so each is used once, either counted or
  // kept.
  for (auto& b : accounting::birthdaysAhead(persons, today)) {
    const JsonObject* p = personIn(byName, b.name);
    if (p && api::bodyFlag(*p, "noMsg"))
      ++excluded;
    else
      birthdays.push_back(std::move(b));
  }

  auto inactive = inactiveCustomers(persons, customers, settings, today);
  // Each window is read and returned under its own name, so the three lists can be paged
  // independently within one request.
  api::ListWindow inactiveWindow = api::readWindow(body, inactive.size(), kInactiveShown, api::kWindowMost, "inactive");
  api::ListWindow birthdayWindow =
      api::readWindow(body, birthdays.size(), api::kWindowDefault, api::kWindowMost, "birthdays");
  JsonArray inactiveRows;
  for (std::size_t i = inactiveWindow.offset; i < inactiveWindow.end(); ++i) {
    const auto& c = inactive[i];
    // A customer can be here without a person record, so the phone may be empty while the message
    // is still written.
    const auto* p = personIn(byName, c.name);
    JsonObject row = messageRow(c.name, p ? jsonString(*p, "phone") : "",
                                i18n::fill(i18n::t("club.backMsg"), {{"n", c.name}}), apple);
    row["last"] = dateText(c.last);
    row["daysAgo"] = c.daysAgo;
    row["daysText"] = i18n::localDigits(static_cast<double>(c.daysAgo)) + " " + i18n::t("home.daysOverdue");
    inactiveRows.push_back(std::move(row));
  }

  JsonObject reply{
      {"top", std::move(top)},
      {"customerCount", list.size()},
      {"customerCountText", i18n::localDigits(static_cast<double>(list.size()))},
      {"birthdays", birthdayRows(birthdays, birthdayWindow, byName, settings, apple)},
      {"birthdaysCountText", i18n::localDigits(static_cast<double>(birthdays.size()))},
      {"birthdaysExcluded", excluded},
      {"birthdaysExcludedText",
       excluded ? i18n::fill(i18n::t("club.noMsgExcluded"), {{"n", i18n::localDigits(static_cast<double>(excluded))}})
                : std::string()},
      {"inactive", std::move(inactiveRows)},
      {"inactiveCountText", i18n::localDigits(static_cast<double>(inactive.size()))},
      {"growth", growthRows(clubGrowth(ctx.store, customers, lastJalaliMonths(today, kClubGrowthMonths)))},
      {"groups", std::move(groups)},
      {"groupCountTexts", JsonObject{}},
      {"groupCounts", std::move(groupCounts)},
      {"settings", settingsView(settings)},
      {"readOnly", locks::isViewer(ctx.store)}};
  // The recipient counts in the language's digits, as the heading shows them.
  for (const auto& g : reply.at("groupCounts").as_object())
    reply["groupCountTexts"].as_object()[g.key()] = i18n::localDigits(static_cast<double>(g.value().as_int64()));
  // Uses the same names as the readWindow calls; the two must change together.
  api::putWindow(reply, topWindow, "top");
  api::putWindow(reply, birthdayWindow, "birthdays");
  api::putWindow(reply, inactiveWindow, "inactive");
  return api::ok(std::move(reply));
}

Json saveSettings(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  // The keys come from the default settings, so other fields in the body are not stored. An entry
  // of -5 is kept as 0.
  JsonObject stored;
  for (const auto& kv : loyaltySettingsJson({}))
    stored[kv.key()] = std::max(0.0, api::bodyNumber(body, kv.key()));  // negative entries become 0
  // Stored through the read rules, so the form shows what the club will use.
  Json value = stored;
  // The cleaned value is both what is written and what is returned, so the form and the store
  // cannot differ after a save.
  Json clean = loyaltySettingsJson(readLoyaltySettings(&value));
  if (!store::writePref(ctx, kLoyaltyKey, clean)) return api::fail(i18n::t("common.error"));
  return api::ok(JsonObject{{"message", i18n::t("club.cfgSaved")}, {"settings", clean}});
}

// Up to six tags other persons use and `mine` lacks, the most used first, then in the
// order first met; offered in the member edit for one click.
JsonArray offeredTags(const JsonArray& persons, std::string_view self, const JsonArray& mine) {
  // Tags are compared by their normalised key, so another spelling of a tag the member already has
  // is not offered.
  std::set<std::string> own;
  for (const auto& t : mine)
    if (t.is_string()) own.insert(accounting::tagKey(t.get_string()));
  struct Use {
    std::string text;
    int uses = 0;
    // Position at which the tag was first met. It is needed because the map below is ordered by
    // key and loses that order.
    std::size_t first = 0;
  };
  std::map<std::string, Use> uses;  // normalised tag → its first spelling and uses
  std::size_t seen = 0;
  for (const auto& v : persons) {
    // The member's own record is skipped, because `mine` may be an unsaved draft: a tag just taken
    // off is not offered again on the strength of the stored record. `self` must already be
    // trimmed, as the stored name is trimmed before comparing.
    if (!v.is_object() || i18n::trimSpace(jsonString(v.get_object(), "name")) == self) continue;
    for (const auto& t : tagsOf(v.get_object())) {
      std::string text(t.get_string());
      std::string norm = accounting::tagKey(text);
      if (norm.empty() || own.contains(norm)) continue;
      // When spellings share a key, the first one met is kept as the text to show, and later ones
      // just raise its count.
      auto [it, fresh] = uses.try_emplace(norm, Use{text, 0, seen});
      if (fresh) ++seen;
      ++it->second.uses;
    }
  }
  std::vector<Use> ranked;
  for (auto& [norm, use] : uses) ranked.push_back(std::move(use));
  // Each `first` is different, so there are no ties left and a plain sort is enough. Uses of 3, 1
  // and 3, met in that order, come out as the first, the third and then the second.
  std::sort(ranked.begin(), ranked.end(), [](const Use& a, const Use& b) {
    if (a.uses != b.uses) return a.uses > b.uses;
    return a.first < b.first;
  });
  JsonArray out;
  for (std::size_t i = 0; i < ranked.size() && i < kOtherTagsShown; ++i) out.push_back(Json(ranked[i].text));
  return out;
}

// Takes the strings as sent, without trimming or removing repeats; those rules are applied by
// setPersonTags. A body without `tags` gives an empty list, and saveMember passes that on as the
// member's list.
std::vector<std::string> tagList(const JsonObject& body) {
  std::vector<std::string> out;
  if (const auto* t = body.if_contains("tags"); t && t->is_array())
    for (const auto& v : t->get_array())
      if (v.is_string()) out.emplace_back(v.get_string());
  return out;
}

// Fills the member form. A name without a person record is no error: it replies with `known` false
// and empty fields, so the form can open for someone known from purchases, and saveMember can then
// create the record.
Json member(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  auto persons = accounting::loadPersons(ctx.store.readList(key(ctx, "persons")));
  std::string name(i18n::trimSpace(api::bodyName(body, "name")));
  if (name.empty()) return api::fail(i18n::t("errors.needPerson"));
  const auto* p = accounting::personNamed(persons, name);
  JsonArray tags = p ? tagsOf(*p) : JsonArray();
  // Worked out before the reply is built, since `tags` is moved into it.
  JsonArray offered = offeredTags(persons, name, tags);
  return api::ok(JsonObject{{"name", name},
                            {"known", p != nullptr},
                            {"phone", p ? jsonString(*p, "phone") : ""},
                            {"note", p ? jsonString(*p, "note") : ""},
                            {"birthDate", p ? dateText(jsonString(*p, "birthDate")) : ""},
                            {"region", p ? jsonString(*p, "region") : ""},
                            {"customerNo", customerNoText(p)},
                            {"noMsg", p && api::bodyFlag(*p, "noMsg")},
                            {"tags", std::move(tags)},
                            {"otherTags", std::move(offered)}});
}

// The member edit's tag list while it is edited: `add` (when given) joins the list by the
// same rule the save applies (trimmed, cut to 24, a repeat ignored, a seventh refused with
// club.tagMax); the reply also holds the tags to offer next to that list. Nothing is saved.
Json memberTags(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string name(i18n::trimSpace(api::bodyName(body, "name")));
  std::vector<std::string> tags = tagList(body);
  JsonArray list;
  // A blank `add` takes the other branch, where the list goes back exactly as it was sent.
  if (!i18n::trimSpace(api::bodyText(body, "add")).empty()) {
    constexpr std::string_view kDraft = "draft";
    // A throwaway list with one person lets setPersonTags apply the rules of the save without
    // touching the stored persons.
    JsonArray draft{JsonObject{{"name", kDraft}}};
    tags.push_back(api::bodyText(body, "add"));
    if (auto e = accounting::setPersonTags(draft, kDraft, tags); !e.empty()) return api::fail(e);
    // Read back from the draft and not from `tags`, because the draft holds the list after
    // trimming, cutting and dropping repeats.
    list = tagsOf(draft.front().as_object());
  } else {
    for (auto& t : tags) list.push_back(Json(std::move(t)));
  }
  auto persons = accounting::loadPersons(ctx.store.readList(key(ctx, "persons")));
  // Offered against the new list, so a tag that has just been added disappears from the offers in
  // the same reply.
  JsonArray offered = offeredTags(persons, name, list);
  return api::ok(JsonObject{{"tags", std::move(list)}, {"otherTags", std::move(offered)}});
}

// Both updates work on the copy `after`, and an error from either returns before anything is
// written or an undo entry is pushed. `before` stays untouched, because saveMemberEdit finds the
// changed records by comparing the two.
Json saveMember(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  auto before = accounting::loadPersons(ctx.store.readList(key(ctx, "persons")));
  JsonArray after = before;
  std::string name(i18n::trimSpace(api::bodyName(body, "name")));
  accounting::MemberFields fields{api::bodyName(body, "phone"),      api::bodyNote(body, "note"),
                                  api::bodyText(body, "birthDate"),  api::bodyName(body, "region"),
                                  api::bodyText(body, "customerNo"), api::bodyFlag(body, "noMsg")};
  std::vector<std::string> tags = tagList(body);
  // The explicit save creates the person of a purchase name that has no record yet.
  if (auto e = accounting::updateClubMember(after, name, fields); !e.empty()) return api::fail(e);
  // Tags come after the member update, because that step creates a missing person for the tags to
  // be set on.
  if (auto e = accounting::setPersonTags(after, name, tags); !e.empty()) return api::fail(e);
  return saveMemberEdit(ctx, before, std::move(after));
}

// Writes the same members in the same order as the top list, but all of them, without a window.
// Values are raw: the tier's code, plain numbers and the last date as stored, not in the
// language's form.
Json csv(api::Context& ctx, const JsonObject&) {
  if (auto r = refuseRead(ctx)) return *r;
  const JsonArray persons = clubPersons(ctx.store);
  auto settings = loyaltySettings(ctx.store);
  const Customers customers = clubCustomers(ctx.store);
  std::vector<std::vector<sales::CsvCell>> rows;
  for (const auto& m : members(customers, personsByName(persons), settings)) {
    const auto& t = m.figures->totals;
    auto no = m.person ? accounting::customerNoOf(*m.person) : std::nullopt;
    // The cells must stay in the order of the header names given to writeCsv below, ten of each; a
    // new column has to be added in both places at the same position.
    rows.push_back({m.name, no ? sales::CsvCell(*no) : sales::CsvCell(),
                    std::string(m.person ? jsonString(*m.person, "phone") : ""), m.tier, t.total, t.count, average(t),
                    m.points, t.last, m.person ? accounting::moneyOf(*m.person, "balance") : 0.0});
  }
  return api::ok(JsonObject{{"fileName", "veldo-loyalty.csv"},
                            {"text", sales::writeCsv({"name", "customerNo", "phone", "tier", "total", "count",
                                                      "average", "points", "last", "balance"},
                                                     rows)},
                            {"message", i18n::t("club.title")}});
}

// Gives the sale form the buyer's loyalty figures for the amount being entered. It asks for the
// figures of this one name instead of building the whole customer list.
Json saleInfo(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  auto persons = accounting::loadPersons(ctx.store.readList(key(ctx, "persons")));
  std::string name(i18n::trimSpace(api::bodyName(body, "person")));
  const auto* p = name.empty() ? nullptr : accounting::personNamed(persons, name);
  // An empty or unknown name is a normal reply, not a failure, so a sale to someone without a
  // record goes on without an error message.
  if (!p) return api::ok(JsonObject{{"known", false}});
  return api::ok(saleLoyalty(*p, clubCustomer(ctx.store, name).totals.total, api::bodyAmount(body, "amount"),
                             loyaltySettings(ctx.store), i18n::todayJalali()));
}

// The QR code of a text as one SVG path over a square of `size` modules (quiet zone
// included), for the member card.
Json qr(api::Context&, const JsonObject& body) {
  // Works from the body text alone and reads nothing from the store. When no code can be made, the
  // reply is still a success, with an empty path and size 0, which the caller has to handle.
  auto block = sales::qrBlock(api::bodyText(body, "text"), 140);
  if (!block) return api::ok(JsonObject{{"path", ""}, {"size", 0}});
  // The margin is added on both sides: a code of 21 modules gives a size of 29, and its top left
  // module starts at "M4 4". Each dark module becomes one closed unit square in the path.
  constexpr int quiet = 4;
  std::string path;
  for (int y = 0; y < block->size; ++y)
    for (int x = 0; x < block->size; ++x)
      if (block->dark(x, y)) path += "M" + std::to_string(x + quiet) + " " + std::to_string(y + quiet) + "h1v1h-1z";
  return api::ok(JsonObject{{"path", std::move(path)}, {"size", block->size + 2 * quiet}});
}

}  // namespace

// Binds the operation names to their handlers. All handlers share one signature, which is why csv
// and qr take a parameter they leave unnamed.
void registerClubApi(api::Registry& registry) {
  registry.add("club.view", view);
  registry.add("club.saveSettings", saveSettings);
  registry.add("club.member", member);
  registry.add("club.tags", memberTags);
  registry.add("club.saveMember", saveMember);
  registry.add("club.csv", csv);
  registry.add("club.saleInfo", saleInfo);
  registry.add("club.qr", qr);
}

}  // namespace veldo::crm
