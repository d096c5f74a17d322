#pragma once
// A loopback client for benchmarks that talk to the program's server as the page does:
// requests in one write on a kept-alive connection, replies read by their length, and the
// session cookie taken from the launch address.
#include <optional>
#include <string>
#include <string_view>

namespace veldo::bench {

class Conn {
 public:
  explicit Conn(int port);
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;
  bool ok() const { return fd_ >= 0; }
  bool send(const std::string& data);
  // Reads one reply with a Content-Length; its body, or nothing when the connection
  // closes or stays silent for `waitMs`.
  std::optional<std::string> readReply(int waitMs = 30000);
  // Everything the server sends until it closes the connection.
  std::string readToClose(int waitMs = 30000);
  // Reads until the text arrives, then drops what was read.
  bool readUntil(std::string_view needle, int waitMs = 30000);

 private:
  bool readSome(int waitMs);
  int fd_ = -1;
  std::string in_;
};

// The program's address and session, as a page holds them.
struct Session {
  std::string host;    // 127.0.0.1:port
  std::string cookie;  // name=value

  // A POST of the operation with the headers the page's fetch sends.
  std::string request(std::string_view op, const std::string& body, bool close = false) const;
  std::optional<std::string> call(Conn& c, std::string_view op, const std::string& body, int waitMs = 30000) const;
};

// Opens the launch address (path and query of `launchUrl`) and keeps the session cookie it
// sets; nothing when the server gives none.
std::optional<Session> openSession(int port, const std::string& launchUrl);

// The text of a top-level string field in a reply ("" when absent); enough for the ids and
// dates the benchmarks pass on.
std::string replyField(const std::string& json, const std::string& name);

}  // namespace veldo::bench
