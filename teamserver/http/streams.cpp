/*
 * Keeps the open connections of each channel and sends one formatted event to all of a channel's
 * connections. A single mutex guards the map. Both publish and closeAll take the connections out
 * under that mutex and call them only after releasing it, so a connection that calls back into
 * unsubscribe meanwhile does not deadlock.
 */
#include "teamserver/http/streams.hpp"

#include <cstdio>
#include <vector>

#include "teamserver/http/connection.hpp"

namespace veldo::teamserver::http {

// The size is in hex and leaves out the closing line break: 26 bytes of data start with "1a\r\n".
// Data must not be empty, because a chunk of size 0 ends the whole body.
std::string eventChunk(std::string_view data) {
  char size[20];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  std::string out(size);
  out.append(data);
  out += "\r\n";
  return out;
}

void StreamRegistry::subscribe(const std::string& channel, const std::shared_ptr<Connection>& stream) {
  std::lock_guard lock(mutex_);
  // A connection subscribed twice to a channel keeps one entry, so it gets each event once.
  channels_[channel].emplace(stream.get(), stream);
}

void StreamRegistry::unsubscribe(const std::string& channel, Connection* stream) {
  std::lock_guard lock(mutex_);
  auto it = channels_.find(channel);
  if (it == channels_.end()) return;
  it->second.erase(stream);
  if (it->second.empty()) channels_.erase(it);
}

std::size_t StreamRegistry::publish(std::string_view channel, std::string_view data) {
  auto chunk = std::make_shared<const std::string>(eventChunk(data));
  // These shared pointers keep a connection alive until its push, even if it unsubscribes after
  // the lock is released.
  std::vector<std::shared_ptr<Connection>> targets;
  {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(std::string(channel));
    if (it == channels_.end()) return 0;
    targets.reserve(it->second.size());
    for (auto& [raw, stream] : it->second) targets.push_back(stream);
  }
  for (auto& stream : targets) stream->push(chunk);
  return targets.size();
}

std::size_t StreamRegistry::count(std::string_view channel) const {
  std::lock_guard lock(mutex_);
  auto it = channels_.find(std::string(channel));
  return it == channels_.end() ? 0 : it->second.size();
}

std::size_t StreamRegistry::total() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (auto& [name, streams] : channels_) n += streams.size();
  return n;
}

void StreamRegistry::closeAll() {
  std::unordered_map<std::string, std::unordered_map<Connection*, std::shared_ptr<Connection>>> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(channels_);
  }
  for (auto& [name, streams] : taken)
    for (auto& [raw, stream] : streams) stream->shutdown();
}

}  // namespace veldo::teamserver::http
