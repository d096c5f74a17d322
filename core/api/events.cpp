/*
 * Numbers events from 1 and keeps the recent ones. A reader remembers the last number it saw and
 * asks for later ones, either blocking on the condition variable or after a listener's call.
 * close() wakes both kinds, and reads come back empty from then on.
 */
#include "core/api/events.hpp"

#include <chrono>
#include <vector>

namespace veldo::api {

namespace {
// After 300 publishes, 45 to 300 remain: a reader asking for what follows 10 starts at 45.
constexpr std::size_t kRecentEvents = 256;
}

void EventHub::publish(std::string name, const Json& data) {
  {
    std::lock_guard lock(mu_);
    Event e;
    e.seq = ++seq_;
    e.name = std::move(name);
    e.data = toJsonText(data);
    recent_.push_back(std::move(e));
    while (recent_.size() > kRecentEvents) recent_.pop_front();
  }
  cv_.notify_all();
  tellListeners();
}

std::deque<Event> EventHub::collectAfter(std::uint64_t afterSeq) const {
  std::deque<Event> out;
  if (closed_) return out;
  for (const Event& e : recent_)
    if (e.seq > afterSeq) out.push_back(e);
  return out;
}

std::deque<Event> EventHub::waitAfter(std::uint64_t afterSeq, int timeoutMs) {
  std::unique_lock lock(mu_);
  // The condition is tested before any waiting, so a reader that is already behind returns at
  // once.
  cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return closed_ || seq_ > afterSeq; });
  return collectAfter(afterSeq);
}

std::deque<Event> EventHub::eventsAfter(std::uint64_t afterSeq) const {
  std::lock_guard lock(mu_);
  return collectAfter(afterSeq);
}

std::uint64_t EventHub::lastSeq() const {
  std::lock_guard lock(mu_);
  return seq_;
}

void EventHub::close() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
  }
  cv_.notify_all();
  tellListeners();
}

bool EventHub::closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

int EventHub::listen(Listener listener) {
  std::lock_guard lock(mu_);
  int id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void EventHub::unlisten(int id) {
  std::lock_guard lock(mu_);
  listeners_.erase(id);
}

void EventHub::tellListeners() {
  // Called outside the lock: a listener may read the events at once.
  std::vector<Listener> toTell;
  {
    std::lock_guard lock(mu_);
    // Copies, so that a listener may itself call listen() or unlisten() without disturbing this
    // walk.
    for (const auto& [id, l] : listeners_) toTell.push_back(l);
  }
  for (const auto& l : toTell) l();
}

}  // namespace veldo::api
