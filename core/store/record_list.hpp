#pragma once
// The loaded rows of one entity store: its records in position order and an index from
// identity to record. Positions are the database's; they only order the records.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/store/record_index.hpp"
#include "core/store/record_text.hpp"

namespace veldo::store {

class RecordList {
 public:
  using Order = RecordOrder;

  std::size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  // Length in UTF-16 units of the list's JSON text: "[" + texts joined by "," + "]".
  std::uint64_t units() const;

  const Order& order() const { return order_; }
  std::optional<std::int64_t> positionOf(std::string_view identity) const;
  const RecordText* find(std::string_view identity) const;
  // Lowest and highest position; 0 for an empty list.
  std::int64_t frontPosition() const { return order_.empty() ? 0 : order_.begin()->first; }
  std::int64_t backPosition() const { return order_.empty() ? 0 : order_.rbegin()->first; }

  // Puts a record at a position and returns the one that was there (empty when none).
  // The record's identity must not be held at another position.
  RecordText set(std::int64_t position, RecordText record);
  // Removes the record at a position and returns it (empty when none).
  RecordText erase(std::int64_t position);
  // Loading in ascending position order, then the list's length as stored (so loading
  // need not measure every text).
  void reserve(std::size_t n) { index_.reserve(n); }
  void append(std::int64_t position, RecordText record);
  void setLoadedUnits(std::uint64_t listUnits);

 private:
  Order order_;
  RecordIndex index_;
  std::uint64_t textUnits_ = 0;
};

}  // namespace veldo::store
