#pragma once
// The open event streams by channel (a team's revisions, later). A publish formats the
// event once and hands it to every stream of the channel on that stream's own strand,
// so a slow peer delays nobody else. Safe to use from any thread.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace veldo::teamserver::http {

class Connection;

class StreamRegistry {
 public:
  void subscribe(const std::string& channel, const std::shared_ptr<Connection>& stream);
  void unsubscribe(const std::string& channel, Connection* stream);
  // Sends `data` (an event's text, "data: …\n\n" form) to every stream of the channel;
  // returns how many streams it was handed to.
  std::size_t publish(std::string_view channel, std::string_view data);
  std::size_t count(std::string_view channel) const;
  std::size_t total() const;
  // Ends every stream (the server stops).
  void closeAll();

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::unordered_map<Connection*, std::shared_ptr<Connection>>> channels_;
};

// One event as it goes out on an HTTP/1.1 chunked stream: the chunk size line, the
// data and the chunk's end, so that one copy serves every stream.
std::string eventChunk(std::string_view data);

}  // namespace veldo::teamserver::http
