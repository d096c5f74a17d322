#pragma once
// A second, read-only connection to the store's database file, for long reads that run
// off the core thread (reports, exports). Each read sees one WAL snapshot: what was
// committed when it began, whatever the core commits while it runs.
//
// A connection is used by one thread at a time; it may be made on one thread and used on
// another. It sees only what is committed, which is everything an operation wrote
// before its reply.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"
#include "core/store/sqlite_db.hpp"

namespace veldo::store {

class ReadConnection {
 public:
  // Opens the existing file (Store::path()); nothing, with a reason, when it is missing or
  // cannot be opened. The connection can never write: it is opened query-only and its
  // statements are refused when they could change anything.
  static std::unique_ptr<ReadConnection> open(const std::string& path, std::string* error = nullptr);
  ReadConnection(const ReadConnection&) = delete;
  ReadConnection& operator=(const ReadConnection&) = delete;

  // Runs fn inside one read transaction: every query it makes sees the same snapshot.
  // False when the snapshot could not be taken (fn is then not run).
  bool read(const std::function<void()>& fn);

  // A read-only statement, as Store::query gives one: the same tables and virtual columns
  // (`lists`, `records` with product, person, day, kind, invoice, `kv`, and the running
  // figures' tables). Empty (not valid()) when the SQL is refused or could write.
  SqliteStatement query(std::string_view sql);

  // The list a key holds, as Store::readList gives it: the rows of an entity store in
  // their order, or the array a key kept as text holds; [] when absent or not a list.
  // A record text that does not parse is skipped.
  JsonArray readList(std::string_view key);
  // Calls fn with each record text of an entity store kept as rows, in list order; stops
  // when fn returns false. Nothing for a key kept as text.
  void forEachRecordText(std::string_view key, const std::function<bool(std::string_view text)>& fn);

 private:
  ReadConnection() = default;
  SqliteDb db_;
};

}  // namespace veldo::store
