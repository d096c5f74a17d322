#pragma once
// The identity index of a loaded entity store: an open-addressing hash table pointing at
// the records' nodes in the position map. It allocates nothing per record, which matters
// when a store of a million records loads.
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "core/store/record_text.hpp"

namespace veldo::store {

using RecordOrder = std::map<std::int64_t, RecordText>;

class RecordIndex {
 public:
  using Iterator = RecordOrder::iterator;

  void reserve(std::size_t count);
  // The node holding the record with this identity; false when there is none.
  bool find(std::string_view identity, Iterator& found) const;
  // Indexes a node by its record's identity, which must not be indexed yet.
  void insert(Iterator node);
  void erase(std::string_view identity);

 private:
  struct Slot {
    std::uint64_t hash = 0;  // 0: empty; the top bit is always set otherwise
    Iterator node;
  };
  static std::uint64_t hashOf(std::string_view identity);
  void grow(std::size_t capacity);
  void place(std::uint64_t hash, Iterator node);

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace veldo::store
