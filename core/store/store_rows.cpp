// Reading the rows of an entity store, whether they are loaded or kept on disk (the
// growing stores): the same answers either way, from memory or from the records table.
#include <sqlite3.h>

#include "core/store/store_impl.hpp"

namespace veldo::store {

bool StoreImpl::readFailed(int code) {
  if (code == SQLITE_ROW || code == SQLITE_DONE) return false;
  lastCode_ = code;
  return true;
}

bool StoreImpl::findRow(const Entry& entry, std::string_view identity, std::int64_t& position, RecordText& record) {
  record = RecordText{};
  if (entry.list) {
    if (auto at = entry.list->positionOf(identity)) {
      position = *at;
      record = entry.list->order().find(*at)->second;
    }
    return true;
  }
  auto& st = sql_.selectIdentity;
  st.bind(1, entry.listId).bind(2, identity);
  if (st.step()) {
    position = st.columnInt(0);
    record = RecordText::make(identity, st.columnText(1));
  }
  int code = st.code();
  st.reset();
  return !readFailed(code);
}

bool StoreImpl::rowAt(const Entry& entry, std::int64_t position, RecordText& record) {
  record = RecordText{};
  if (entry.list) {
    auto it = entry.list->order().find(position);
    if (it != entry.list->order().end()) record = it->second;
    return true;
  }
  auto& st = sql_.selectAt;
  st.bind(1, entry.listId).bind(2, position);
  if (st.step()) record = RecordText::make(st.columnText(0), st.columnText(1));
  int code = st.code();
  st.reset();
  return !readFailed(code);
}

bool StoreImpl::edgePosition(const Entry& entry, bool front, std::int64_t& position) {
  if (entry.list) {
    position = front ? entry.list->frontPosition() : entry.list->backPosition();
    return true;
  }
  position = 0;
  auto& st = front ? sql_.selectFront : sql_.selectBack;
  st.bind(1, entry.listId);
  if (st.step()) position = st.columnInt(0);
  int code = st.code();
  st.reset();
  return !readFailed(code);
}

bool StoreImpl::forEachRow(
    const Entry& entry,
    const std::function<bool(std::int64_t position, std::string_view identity, std::string_view text)>& fn) {
  if (entry.list) {
    for (const auto& [position, record] : entry.list->order())
      if (!fn(position, record.identity(), record.text())) break;
    return true;
  }
  // A statement of its own: a caller may read the store again from inside fn.
  ++listScans_;
  SqliteStatement st = db_.prepare("SELECT pos, identity, text FROM records WHERE list=?1 ORDER BY pos");
  st.bind(1, entry.listId);
  while (st.step())
    if (!fn(st.columnInt(0), st.columnText(1), st.columnText(2))) return true;
  return !readFailed(st.code());
}

void StoreImpl::countRows(Entry& entry, std::int64_t rows, std::int64_t textUnits) {
  // units = "[" + texts joined by "," + "]", or "[]" when empty (see RecordList::units).
  auto count = static_cast<std::int64_t>(entry.storedCount);
  std::int64_t text = count == 0 ? 0 : static_cast<std::int64_t>(entry.storedUnits) - 1 - count;
  count += rows;
  text += textUnits;
  entry.storedCount = static_cast<std::uint64_t>(count);
  entry.storedUnits = static_cast<std::uint64_t>(count == 0 ? 2 : 1 + text + count);
}

}  // namespace veldo::store
