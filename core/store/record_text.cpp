/*
 * Makes, reads and frees the shared block behind a record. make starts the count at 1, copies
 * raise it, and the last release frees the block. A null block reads as empty identity and text.
 */
#include "core/store/record_text.hpp"

#include <cstring>
#include <new>

#include "core/store/utf16.hpp"

namespace veldo::store {

RecordText RecordText::make(std::string_view identity, std::string_view text) {
  void* memory = ::operator new(sizeof(Block) + identity.size() + text.size());
  auto* block = static_cast<Block*>(memory);
  block->refs = 1;
  block->identityLength = static_cast<std::uint32_t>(identity.size());
  block->textLength = text.size();
  char* out = reinterpret_cast<char*>(block + 1);
  // memcpy must not be given a null pointer even for zero bytes, and an empty view may hold one.
  if (!identity.empty()) std::memcpy(out, identity.data(), identity.size());
  if (!text.empty()) std::memcpy(out + identity.size(), text.data(), text.size());
  return RecordText(block);
}

std::string_view RecordText::identity() const {
  if (!block_) return {};
  return {bytes(), block_->identityLength};
}

std::string_view RecordText::text() const {
  if (!block_) return {};
  return {bytes() + block_->identityLength, static_cast<std::size_t>(block_->textLength)};
}

std::uint64_t RecordText::units() const { return utf16Length(text()); }

void RecordText::release() {
  // Views from identity() and text() end with the last reference.
  if (block_ && --block_->refs == 0) ::operator delete(block_);
  block_ = nullptr;
}

}  // namespace veldo::store
