#pragma once
// What the history keeps of one transaction, worked out once for the running figures
// (history_figures) and for the records the index takes in after a commit, so both
// read a record the same way.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/records/transaction.hpp"

namespace veldo::history {

// Flags of a kept row.
inline constexpr std::uint8_t kRowOut = 1;
inline constexpr std::uint8_t kRowRefunded = 2;
inline constexpr std::uint8_t kRowPerson = 4;

struct RowFields {
  std::string identity, createdAt, productId;
  std::uint8_t flags = 0;
  double qty = 0, amount = 0, discount = 0, tax = 0, returnedQty = 0;
  std::int32_t day = 0;
  // searchText of the note, the invoice number and the person, joined by blanks;
  // `noteLength` is the note's part (the outflow list searches the note alone).
  std::string search;
  std::uint16_t noteLength = 0;
};

RowFields transactionFields(const records::Transaction& t);

// The note's, the invoice number's and the person's search text as the history matches them.
std::string joinedSearch(std::string_view note, std::string_view invoiceNo, std::string_view person,
                         std::uint16_t* noteLength = nullptr);

// yyyymmdd of a stored (or typed Jalali) date that readJalali reads; 0 otherwise.
std::int32_t dayNumber(std::string_view date);

}  // namespace veldo::history
