#pragma once
// The event stream behind GET /api/events: open pages hear when the data revision, the
// write sequence (and later the undo counter and sync state) change, and of preference
// changes, so they re-read what they show.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "core/store/json_text.hpp"

namespace veldo::api {

struct Event {
  std::uint64_t seq = 0;
  std::string name;  // the SSE event name, e.g. "state", "pref", "reload"
  std::string data;  // JSON text
};

// Thread-safe: the core thread publishes; readers either wait (waitAfter) or are told
// (listen) and then take what is new without waiting (eventsAfter).
class EventHub {
 public:
  void publish(std::string name, const Json& data);
  // Events after `afterSeq`, waiting up to timeoutMs for the first one. Empty on timeout
  // or after close().
  std::deque<Event> waitAfter(std::uint64_t afterSeq, int timeoutMs);
  // Events after `afterSeq` that are still kept, at once. A reader that fell further
  // behind than the kept events gets the newest only. Empty after close().
  std::deque<Event> eventsAfter(std::uint64_t afterSeq) const;
  std::uint64_t lastSeq() const;
  void close();
  bool closed() const;

  // A listener is called after every publish and on close, on the thread that did it; it
  // must only hand the news on (post to its own thread), never wait.
  using Listener = std::function<void()>;
  int listen(Listener listener);
  void unlisten(int id);

 private:
  void tellListeners();
  std::deque<Event> collectAfter(std::uint64_t afterSeq) const;  // mu_ held

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Event> recent_;  // the newest events, for subscribers that fall behind
  std::uint64_t seq_ = 0;
  bool closed_ = false;
  std::map<int, Listener> listeners_;
  int nextListener_ = 1;
};

}  // namespace veldo::api
