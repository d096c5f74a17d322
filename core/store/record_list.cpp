/*
 * Keeps three things in step on each edit: the records by position, the index by identity and the
 * summed length of the texts. The index holds iterators into the map, which stay valid until their
 * node is erased. Loading is different: append leaves the length alone, so setLoadedUnits must
 * follow the last one.
 */
#include "core/store/record_list.hpp"

namespace veldo::store {

std::uint64_t RecordList::units() const {
  if (order_.empty()) return 2;
  // Three texts of 10 units give 1 + 30 + 3 = 34: two brackets, two commas and the texts.
  return 1 + textUnits_ + order_.size();  // brackets plus one comma between each pair
}

std::optional<std::int64_t> RecordList::positionOf(std::string_view identity) const {
  RecordIndex::Iterator node;
  if (!index_.find(identity, node)) return std::nullopt;
  return node->first;
}

const RecordText* RecordList::find(std::string_view identity) const {
  RecordIndex::Iterator node;
  if (!index_.find(identity, node)) return nullptr;
  return &node->second;
}

RecordText RecordList::set(std::int64_t position, RecordText record) {
  auto it = order_.find(position);
  if (it == order_.end()) {
    textUnits_ += record.units();
    index_.insert(order_.emplace(position, std::move(record)).first);
    return {};
  }
  textUnits_ += record.units();
  textUnits_ -= it->second.units();
  // The index points at the node, which stays; only a new identity needs re-indexing.
  bool sameIdentity = it->second.identity() == record.identity();
  // Has to come before the move below, because the index compares against the identity still in
  // the node.
  if (!sameIdentity) index_.erase(it->second.identity());
  RecordText old = std::move(it->second);
  it->second = std::move(record);
  if (!sameIdentity) index_.insert(it);
  return old;
}

RecordText RecordList::erase(std::int64_t position) {
  auto it = order_.find(position);
  if (it == order_.end()) return {};
  // The index goes first, while the node it reads is still whole.
  index_.erase(it->second.identity());
  textUnits_ -= it->second.units();
  RecordText old = std::move(it->second);
  order_.erase(it);
  return old;
}

void RecordList::append(std::int64_t position, RecordText record) {
  // The end hint makes each insert cheap as long as positions arrive in ascending order.
  index_.insert(order_.emplace_hint(order_.end(), position, std::move(record)));
}

void RecordList::setLoadedUnits(std::uint64_t listUnits) {
  // The reverse of units(): a stored length of 34 with three records leaves 30. A length too short
  // for the punctuation gives 0 instead of wrapping round.
  std::uint64_t punctuation = 1 + order_.size();
  textUnits_ = order_.empty() || listUnits < punctuation ? 0 : listUnits - punctuation;
}

}  // namespace veldo::store
