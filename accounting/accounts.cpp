/*
 * Keeps the list of money accounts usable and changes its balances. Reading drops unusable
 * records, makes sure that one account exists and that names differ, and stores the list when it
 * had to alter it. The editing functions work on the caller's array in memory and leave the
 * storing to the caller. Those that return text give an error, empty on success, and check before
 * they change anything, so a refused call leaves the list as it was.
 */
#include "accounting/accounts.hpp"

#include <cmath>
#include <map>
#include <set>

#include "accounting/money.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace veldo::accounting {

namespace {

// A missing or blank name counts as the cashbox name, so two nameless accounts collide and
// repairAccountNames tells them apart.
std::string groupName(const JsonObject& account) {
  std::string n(i18n::trimSpace(jsonString(account, "name")));
  return n.empty() ? std::string(kCashboxName) : n;
}

// The id a12345 gives 2345; an id of four characters or fewer is used whole.
std::string lastFour(std::string_view id) { return std::string(id.size() > 4 ? id.substr(id.size() - 4) : id); }

}  // namespace

LoadedAccounts loadAccounts(const JsonArray& stored) {
  LoadedAccounts out;
  for (const auto& a : stored)
    if (a.is_object() && a.get_object().if_contains("id") && a.get_object().at("id").is_string())
      out.accounts.push_back(a);
  if (out.accounts.empty()) {
    out.accounts.push_back(
        JsonObject{{"id", store::newId("a")}, {"name", kCashboxName}, {"balance", 0}, {"builtIn", true}});
    out.changed = true;
    return out;
  }
  // Dropped records do not set changed by themselves; only a new default cashbox or a rename asks
  // for a write-back.
  out.changed = repairAccountNames(out.accounts);
  return out;
}

LoadedAccounts readAccounts(store::Store& st, std::string_view workspaceId) {
  std::string key = store::workspaceKey(workspaceId, "accounts");
  LoadedAccounts loaded = loadAccounts(st.readList(key));
  if (!loaded.changed) return loaded;
  store::Batch batch(st);
  JsonArray stamped;
  // A write-back stamps every account, not just the renamed ones. If the commit fails, the
  // repaired list is still returned, and since the store is unchanged the next read tries again.
  for (auto& a : loaded.accounts) {
    JsonObject o = a.as_object();
    o["updatedAt"] = batch.time();
    stamped.push_back(std::move(o));
  }
  batch.writeJson(key, stamped);
  if (batch.commit()) return {std::move(stamped), false};
  return loaded;
}

std::string accountShownName(const JsonObject& account) {
  std::string name(jsonString(account, "name"));
  const Json* builtIn = account.if_contains("builtIn");
  if (!builtIn || !builtIn->is_bool() || !builtIn->as_bool()) return name;
  std::string_view n = i18n::trimSpace(name);
  if (n == kCashboxName) return i18n::t("accounting.cashboxName");
  // Only a built-in account is translated; one the user made keeps its own text. What follows the
  // dash survives, so the stored cashbox name with " — ali" shows the translated name with " —
  // ali".
  std::string prefix = std::string(kCashboxName) + " — ";
  if (n.starts_with(prefix)) return i18n::t("accounting.cashboxName") + " — " + std::string(n.substr(prefix.size()));
  return name;
}

bool repairAccountNames(JsonArray& accounts) {
  bool changed = false;
  std::set<std::string> firstSeen;
  // Pass 1: the usual rename of later holders.
  for (auto& a : accounts) {
    if (!a.is_object()) continue;
    JsonObject& account = a.get_object();
    std::string name = groupName(account);
    // The first holder keeps the name, trimmed. A later "Till" with the actor ali becomes "Till —
    // ali"; without an actor and with the id a12345 it becomes "Till — 2345".
    if (firstSeen.insert(name).second) {
      if (jsonString(account, "name") != name) {
        account["name"] = name;
        changed = true;
      }
      continue;
    }
    if (name.find("—") != std::string::npos) continue;
    std::string actor(i18n::trimSpace(jsonString(account, "actor")));
    std::string suffix = actor.empty() ? lastFour(jsonString(account, "id")) : actor;
    account["name"] = name + " — " + suffix;
    changed = true;
  }
  // Pass 2: the renaming can meet a name another account already has (a peer's
  // "صندوق — ali" and our second "صندوق" of ali), and names with "—" were left alone:
  // every later holder of a name still taken falls back to its id.
  std::map<std::string, int> count;
  for (const auto& a : accounts)
    if (a.is_object()) ++count[groupName(a.get_object())];
  std::set<std::string> kept;
  for (auto& a : accounts) {
    if (!a.is_object()) continue;
    JsonObject& account = a.get_object();
    std::string name = groupName(account);
    // If two accounts are called "Till — ali", the second, with the id a12345, becomes "Till — ali
    // — 2345". If that is taken the full id is used, then the full id followed by 2, 3 and so on.
    // Each new name joins count, so a later candidate cannot repeat it.
    if (count[name] < 2 || kept.insert(name).second) continue;
    std::string id(jsonString(account, "id"));
    std::string base(name);
    std::string candidate = base + " — " + lastFour(id);
    if (count.contains(candidate)) candidate = base + " — " + id;
    for (int n = 2; count.contains(candidate); ++n) candidate = base + " — " + id + " " + std::to_string(n);
    account["name"] = candidate;
    ++count[candidate];
    kept.insert(candidate);
    changed = true;
  }
  return changed;
}

JsonArray accountsView(const JsonArray& accounts) {
  JsonArray out;
  for (const auto& v : accounts) {
    const auto& a = v.as_object();
    double b = moneyOf(a, "balance");
    out.push_back(JsonObject{{"id", jsonString(a, "id")},
                             {"name", accountShownName(a)},
                             {"actor", jsonString(a, "actor")},
                             {"balance", moneyJson(b)},
                             {"balanceText", i18n::formatMoney(b)}});
  }
  return out;
}

JsonObject* accountById(JsonArray& accounts, std::string_view id) {
  if (id.empty()) return nullptr;
  for (auto& a : accounts)
    if (a.is_object() && jsonString(a.get_object(), "id") == id) return &a.get_object();
  return nullptr;
}

const JsonObject* accountById(const JsonArray& accounts, std::string_view id) {
  return accountById(const_cast<JsonArray&>(accounts), id);
}

bool addToAccount(JsonArray& accounts, std::string_view id, double delta) {
  auto* a = accountById(accounts, id);
  if (!a) return false;
  (*a)["balance"] = moneyJson(addMoney(moneyOf(*a, "balance"), delta));
  return true;
}

std::string createAccount(JsonArray& accounts, std::string_view name, double opening, std::string* newIdOut) {
  std::string n(i18n::trimSpace(name));
  if (n.empty()) return i18n::t("errors.needAccountName");
  for (const auto& a : accounts)
    if (a.is_object() && jsonString(a.get_object(), "name") == n) return i18n::t("errors.dupAccount");
  std::string id = store::newId("a");
  accounts.push_back(JsonObject{{"id", id}, {"name", n}, {"balance", moneyJson(opening)}});
  if (newIdOut) *newIdOut = id;
  return {};
}

std::string deleteAccount(JsonArray& accounts, std::string_view id, JsonObject* removed) {
  auto* a = accountById(accounts, id);
  if (!a) return i18n::t("errors.noAccountFound");
  if (moneyOf(*a, "balance") != 0) return i18n::t("errors.delAccountBalance");
  if (accounts.size() <= 1) return i18n::t("errors.delAccountLast");
  for (auto it = accounts.begin(); it != accounts.end(); ++it) {
    if (it->is_object() && jsonString(it->get_object(), "id") == id) {
      if (removed) *removed = it->get_object();
      accounts.erase(it);
      break;
    }
  }
  return {};
}

std::string adjustAccount(JsonArray& accounts, std::string_view id, double delta) {
  // The test comes after money(), so an amount that turns into 0 there is refused too.
  double d = money(delta);
  if (d == 0) return i18n::t("errors.badAmount");
  if (!addToAccount(accounts, id, d)) return i18n::t("errors.noAccountFound");
  return {};
}

std::string depositOrWithdraw(JsonArray& accounts, std::string_view id, double amount, bool withdraw) {
  double a = std::fabs(money(amount));
  return adjustAccount(accounts, id, withdraw ? -a : a);
}

std::string transferBetweenAccounts(JsonArray& accounts, std::string_view from, std::string_view to, double amount) {
  if (from == to) return i18n::t("accounting.accMoveSame");
  double a = money(amount);
  // Written this way round, the test refuses NaN as well as zero and negative amounts. Both
  // accounts are then looked up before either balance changes; otherwise an unknown target would
  // leave money taken from the source and credited nowhere.
  if (!(a > 0)) return i18n::t("errors.badAmount");
  if (!accountById(accounts, from) || !accountById(accounts, to)) return i18n::t("errors.noAccountFound");
  addToAccount(accounts, from, -a);
  addToAccount(accounts, to, a);
  return {};
}

}  // namespace veldo::accounting
