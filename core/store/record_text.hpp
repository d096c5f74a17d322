#pragma once
// One record of an entity store as kept in memory: its identity and JSON text in one
// immutable block shared by reference count, so a store of a million records costs
// little more than its texts and copies of a record (undo, export) cost nothing.
// Not thread-safe: records live on the core thread.
#include <cstdint>
#include <string_view>
#include <utility>

namespace veldo::store {

class RecordText {
 public:
  RecordText() = default;
  static RecordText make(std::string_view identity, std::string_view text);

  RecordText(const RecordText& other) : block_(other.block_) { retain(); }
  RecordText(RecordText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  RecordText& operator=(RecordText other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~RecordText() { release(); }

  explicit operator bool() const { return block_ != nullptr; }
  std::string_view identity() const;
  std::string_view text() const;
  // Length of the text in UTF-16 units (for measuring the store); counted on each call,
  // which only writes need.
  std::uint64_t units() const;

 private:
  struct Block {
    std::uint32_t refs;
    std::uint32_t identityLength;
    std::uint64_t textLength;
    // followed by the identity bytes, then the text bytes
  };
  explicit RecordText(Block* block) : block_(block) {}
  const char* bytes() const { return reinterpret_cast<const char*>(block_ + 1); }
  void retain() {
    if (block_) ++block_->refs;
  }
  void release();

  Block* block_ = nullptr;
};

}  // namespace veldo::store
