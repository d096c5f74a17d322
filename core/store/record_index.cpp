/*
 * Finds a record's map node by identity, using linear probing in a table whose size is a power of
 * two, so that a mask picks the home slot. The table stays at most half full, so each probe meets
 * an empty slot and ends. A slot holds only the hash and the node; the identity is read from the
 * node itself. A node must therefore be erased here before its identity changes or it leaves the
 * map.
 */
#include "core/store/record_index.hpp"

#include <functional>

namespace veldo::store {

namespace {
constexpr std::uint64_t kUsed = 1ull << 63;
constexpr std::size_t kMinCapacity = 16;
}  // namespace

std::uint64_t RecordIndex::hashOf(std::string_view identity) { return std::hash<std::string_view>{}(identity) | kUsed; }

void RecordIndex::reserve(std::size_t count) {
  // Doubles from 16: for 100 records it stops at 256, the first size not below 200.
  std::size_t capacity = kMinCapacity;
  while (capacity < count * 2) capacity *= 2;  // at most half full: probes stay short
  if (capacity > slots_.size()) grow(capacity);
}

void RecordIndex::grow(std::size_t capacity) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(capacity, Slot{});
  // A new mask gives new home slots, so every entry is placed again; the kept hash saves reading
  // the records.
  for (const Slot& slot : old)
    if (slot.hash) place(slot.hash, slot.node);
}

void RecordIndex::place(std::uint64_t hash, Iterator node) {
  std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].hash) i = (i + 1) & mask;
  slots_[i] = Slot{hash, node};
}

bool RecordIndex::find(std::string_view identity, Iterator& found) const {
  if (slots_.empty()) return false;
  std::uint64_t hash = hashOf(identity);
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].hash; i = (i + 1) & mask) {
    if (slots_[i].hash == hash && slots_[i].node->second.identity() == identity) {
      found = slots_[i].node;
      return true;
    }
  }
  return false;
}

void RecordIndex::insert(Iterator node) {
  // With 16 slots the ninth insert grows the table to 32, since 9 * 2 exceeds 16.
  if ((size_ + 1) * 2 > slots_.size()) grow(slots_.empty() ? kMinCapacity : slots_.size() * 2);
  place(hashOf(node->second.identity()), node);
  ++size_;
}

void RecordIndex::erase(std::string_view identity) {
  if (slots_.empty()) return;
  std::uint64_t hash = hashOf(identity);
  std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (;; i = (i + 1) & mask) {
    if (!slots_[i].hash) return;
    if (slots_[i].hash == hash && slots_[i].node->second.identity() == identity) break;
  }
  // Shift later members of the probe run back, so every entry stays reachable from its
  // home slot without tombstones.
  for (std::size_t j = i;;) {
    j = (j + 1) & mask;
    if (!slots_[j].hash) break;
    std::size_t home = slots_[j].hash & mask;
    // True when the entry's home lies after the hole, up to its own slot, going round the end;
    // moving it would put it before its home, where find would miss it. With 16 slots, a hole at
    // 14 and an entry at 1, home 15 stays but home 14 moves into the hole.
    bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (between) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = Slot{};
  --size_;
}

}  // namespace veldo::store
