#pragma once
// The history of a workspace as the history views read it: every stock transaction and
// every row another source adds (service sales), one compact entry each, in ascending
// `createdAt` order (text order; a missing time sorts as empty; rows of one moment go by
// their store, transactions first, then by identity). The index is a value the store keeps (Store::derived) and brings
// up to date from the commits it hears, so a filter, a sort, a chart or a product report
// passes over compact entries in memory and reads whole records only for the rows it
// shows.
//
// Every call runs on the core thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::history {

// What the index keeps of one row. Money is in the record's units (round2 of the stored
// value); `day` is the stored Jalali date as yyyymmdd (0 when it cannot be read).
struct IndexedRow {
  std::string_view identity;   // the record's id in its store
  std::string_view store;      // "transactions", or the store of the source that added it
  std::string_view productId;  // empty for a row without a product (a service sale)
  std::string_view createdAt;
  bool out = false;  // a dispatch (service sales count as one)
  bool refunded = false;
  bool hasPerson = false;  // its trimmed person is not empty
  double qty = 0;
  double amount = 0, discount = 0, tax = 0;
  double returnedQty = 0;  // what returns to stock have given back of a dispatch
  std::int32_t day = 0;
};

// A source of history rows besides the transactions: its store (in every workspace) and
// how one of its records becomes a row shaped like a dispatch. `searchText` is what the
// text filter matches besides the product's fields (the note, the invoice number, a
// service's name); nothing when the record gives no row.
struct SourceRow {
  IndexedRow row;  // its views may point into `record`; they are copied by the index
  std::string searchText;
  std::string name;  // the name a row without a product is shown with (the service's)
};
struct HistorySource {
  std::string store;
  std::function<std::optional<SourceRow>(const JsonObject& record)> read;
};
// Adds a source, at wiring time before the first index is made (service sales).
void addHistorySource(HistorySource source);

// The few fields a pass over every row reads, without any text.
struct RowFacts {
  double amount = 0;
  std::int32_t day = 0;
  std::uint32_t product = 0;  // its productNumber
  bool out = false, refunded = false, hasPerson = false;
  bool transaction = false;  // from the transactions (not another source)
};

class HistoryIndex {
 public:
  virtual ~HistoryIndex() = default;
  virtual std::size_t size() const = 0;
  // Row i in ascending createdAt order; its views are valid until the next change.
  virtual IndexedRow row(std::size_t i) const = 0;
  virtual RowFacts facts(std::size_t i) const = 0;
  // The text filter's part kept per row (searchText of note and invoice number, and a
  // source row's own text), and the shown name of a row without a product.
  virtual std::string_view searchText(std::size_t i) const = 0;
  virtual std::string_view name(std::size_t i) const = 0;
  // The note's part of searchText (the outflow list searches the note alone).
  virtual std::string_view noteText(std::size_t i) const = 0;
  // The positions (ascending) of one product's rows.
  virtual std::vector<std::uint32_t> rowsOfProduct(std::string_view productId) const = 0;
  // Each product the rows name has a small number, the same for all its rows (0: no
  // product), so a pass over every row looks a product up once, not once per row.
  virtual std::uint32_t productNumber(std::size_t i) const = 0;
  virtual std::size_t productCount() const = 0;  // numbers run below this
  virtual std::string_view productOfNumber(std::uint32_t n) const = 0;
  // Grows with every change taken in: what a kept result (an export) checks.
  virtual std::uint64_t version() const = 0;
  // The record of row i as stored; nothing when it is gone.
  virtual std::optional<JsonObject> record(store::Store& store, std::size_t i) const = 0;
};

// The index of a workspace's history, up to date with every commit so far.
HistoryIndex& historyIndex(store::Store& store, std::string_view workspaceId);

}  // namespace veldo::history
