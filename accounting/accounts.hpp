#pragma once
// The money accounts (store `accounts`): the cashbox, bank accounts, card terminals.
// Each has an `id`, a unique trimmed `name` and a `balance` that may go below zero.
//
// A function that can fail returns the message text and leaves the list untouched; an
// empty text means it succeeded.
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::accounting {

// The default account's name: the cashbox.
inline constexpr std::string_view kCashboxName = "صندوق";

struct LoadedAccounts {
  JsonArray accounts;
  bool changed = false;  // created or repaired: to be written back at once
};
// The records that are objects with a text `id`; none gives the one default cashbox
// (balance 0, marked `builtIn`), otherwise repairAccountNames.
LoadedAccounts loadAccounts(const JsonArray& stored);

// The accounts of a workspace, loadAccounts over the store with what it made or repaired
// written back at once (stamped): the first read of an empty store saves the default
// cashbox, so every later read, and the sale that uses the id offered, find the same one.
// Every read of the accounts goes through here. `changed` stays true only when the write
// failed; the caller may then stage the list with its own change.
LoadedAccounts readAccounts(store::Store& store, std::string_view workspaceId);

// The name an account is shown with: the program's default cashbox (a `builtIn` record
// still named "صندوق", or "صندوق — suffix" after the name repair) in the interface
// language; any other name exactly as stored.
std::string accountShownName(const JsonObject& account);

// Makes the names unique. Accounts are grouped by trimmed name (empty counts as the
// cashbox); the first of each name keeps it, each later one without "—" in its name is
// renamed "<name> — <actor>" (or the last four characters of its id when it has no
// actor). Peers' cashboxes merged by sync all arrive as "صندوق", so this keeps them
// apart. When a new name is still held by another account, or a name with "—" is held
// twice, the id decides: the last four characters, else the whole id. Returns whether
// anything was renamed.
bool repairAccountNames(JsonArray& accounts);

// The accounts a form offers: [{id, name (as shown), actor, balance, balanceText}].
JsonArray accountsView(const JsonArray& accounts);

JsonObject* accountById(JsonArray& accounts, std::string_view id);
const JsonObject* accountById(const JsonArray& accounts, std::string_view id);

// Adds a rounded delta to an account's balance; false when the account is unknown.
bool addToAccount(JsonArray& accounts, std::string_view id, double delta);

// `errors.needAccountName`, `errors.dupAccount`; the new account gets a new `a` id,
// returned in `newIdOut`.
std::string createAccount(JsonArray& accounts, std::string_view name, double opening, std::string* newIdOut = nullptr);
// `errors.noAccountFound`, `errors.delAccountBalance` (balance not 0),
// `errors.delAccountLast`; on success the removed record is in `removed`.
std::string deleteAccount(JsonArray& accounts, std::string_view id, JsonObject* removed = nullptr);
// `errors.badAmount` for a rounded delta of 0, `errors.noAccountFound`.
std::string adjustAccount(JsonArray& accounts, std::string_view id, double delta);
// A manual deposit or withdrawal: the amount's absolute value, negated for a withdrawal.
std::string depositOrWithdraw(JsonArray& accounts, std::string_view id, double amount, bool withdraw);
// `accounting.accMoveSame` (checked first), `errors.badAmount`, `errors.noAccountFound`.
std::string transferBetweenAccounts(JsonArray& accounts, std::string_view from, std::string_view to, double amount);

}  // namespace veldo::accounting
