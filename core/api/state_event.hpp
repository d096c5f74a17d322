#pragma once
// The "state" event of the event stream: the data changed, and which keys changed, so that
// each open page re-reads only the views that show them.
#include <cstdint>
#include <string>

#include "core/api/events.hpp"
#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::api {

// Remembers what the last "state" event said and publishes the next one when the data
// moved. Every change of the data is a store commit and the store knows the keys each
// commit wrote, so an event names exactly the keys written since the one before it:
//   {revision, writes, since, keys: [every changed key], stores: [store names of the
//    current workspace among them]}
// `since` is the write sequence the keys are counted from (the last event's), so that a
// page that missed an event can tell.
// `keys` and `stores` are left out (a page then re-reads everything) when the keys do not
// tell it all: the data revision moved without any write (a change no key describes), or
// the current workspace is another one than at the last event.
class StateNotices {
 public:
  StateNotices(store::Store& store, EventHub& hub);
  // The state now, without keys: the greeting of a stream that opens or reconnects.
  Json current() const;
  // One "state" event when the revision or the write sequence moved since the last one.
  void publishIfChanged();

 private:
  store::Store& store_;
  EventHub& hub_;
  std::uint64_t revision_ = 0;
  std::uint64_t writes_ = 0;
  std::string workspace_;
};

}  // namespace veldo::api
