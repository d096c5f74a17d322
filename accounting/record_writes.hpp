#pragma once
// Writing back the few records an operation read from a growing store (cheques, plans,
// payments: read one at a time, never loaded whole). What the operation added goes to the
// front of the list in the order it holds them, what it changed is put where it stands,
// and what it removed leaves with a tombstone; every written record is stamped.
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Batch;
class Store;
}  // namespace veldo::store

namespace veldo::accounting {

// `before`: the records as read (a part of the list); `after`: the same part as the
// operation left it, new records first.
void stageRecords(store::Batch& batch, store::Store& store, std::string_view storeName, const JsonArray& before,
                  const JsonArray& after);

// The record with this id of a store of the current workspace, as a list of one (empty
// when it is absent): what the pure rules take in place of the whole list.
JsonArray recordList(store::Store& store, std::string_view storeName, std::string_view id);

}  // namespace veldo::accounting
