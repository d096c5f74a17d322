#pragma once
// What one record does to a party's balance: its movements in receivable terms (+ the
// party owes more), each on a day, and the date it counts as the party's activity. The
// running figures of the books sum these per person and day; debt aging and the last
// activity are computed from those sums.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::records {
struct Transaction;
}

namespace veldo::accounting {

// The stores whose records move a party's balance, and those that count as activity.
inline constexpr std::array<std::string_view, 6> kPartyMoveStores = {"transactions", "service_sales", "payments",
                                                                     "debts",        "cheques",       "installments"};
inline constexpr std::array<std::string_view, 3> kActivityStores = {"transactions", "payments", "debts"};

struct PartyMove {
  std::string person;  // trimmed
  // The stored date normalised (i18n::normalizeDate); empty when it does not read as a
  // date: such a movement counts as made today, whichever day that is.
  std::string day;
  std::int64_t cents = 0;  // never 0
};

// The movements of one record of a store of kPartyMoveStores (none for other stores):
// the credit part of a transaction that is not refunded (+ out, − in) and of a service
// sale, payments (− received, + paid), manual debts, cheques (on their date, and back and
// forth on the due and recovery dates when bounced or recovered) and instalment plans.
std::vector<PartyMove> partyMoves(std::string_view storeName, const JsonObject& record);

// The same for a transaction already read (the running figures read transactions
// through records::parseTransaction).
std::vector<PartyMove> transactionMoves(const records::Transaction& t);

// The person (trimmed) and the stored `jalaliDate` of a record of kActivityStores that
// has one; nothing otherwise.
std::optional<std::pair<std::string, std::string>> partyActivity(std::string_view storeName, const JsonObject& record);
std::optional<std::pair<std::string, std::string>> transactionActivity(const records::Transaction& t);

}  // namespace veldo::accounting
