#pragma once
// The event stream behind GET /api/events: open pages hear when the data revision, the
// write sequence (and later the undo counter and sync state) change, and of preference
// changes, so they re-read what they show.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "core/store/json_text.hpp"

namespace veldo::api {

struct Event {
  std::uint64_t seq = 0;
  std::string name;  // the SSE event name, e.g. "state", "pref", "reload"
  std::string data;  // JSON text
};

// Thread-safe: the core thread publishes, HTTP threads wait.
class EventHub {
 public:
  void publish(std::string name, const Json& data);
  // Events after `afterSeq`, waiting up to timeoutMs for the first one. Empty on timeout
  // or after close().
  std::deque<Event> waitAfter(std::uint64_t afterSeq, int timeoutMs);
  std::uint64_t lastSeq() const;
  void close();
  bool closed() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Event> recent_;  // the newest events, for subscribers that fall behind
  std::uint64_t seq_ = 0;
  bool closed_ = false;
};

}  // namespace veldo::api
