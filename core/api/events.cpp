#include "core/api/events.hpp"

#include <chrono>

namespace veldo::api {

namespace {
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
}

std::deque<Event> EventHub::waitAfter(std::uint64_t afterSeq, int timeoutMs) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return closed_ || seq_ > afterSeq; });
  std::deque<Event> out;
  if (closed_) return out;
  for (const Event& e : recent_)
    if (e.seq > afterSeq) out.push_back(e);
  return out;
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
}

bool EventHub::closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

}  // namespace veldo::api
