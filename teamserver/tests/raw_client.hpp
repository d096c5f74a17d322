#pragma once
// A bare TCP client for the server tests: sends bytes as given and reads what comes
// back, so that malformed and oversized requests can be sent too.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cstdint>
#include <string>
#include <sys/socket.h>

namespace veldo::teamserver::testing {

class RawClient {
 public:
  explicit RawClient(std::uint16_t port) : socket_(io_) {
    socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    timeval tv{10, 0};  // a test never hangs on a server that says nothing
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  void send(const std::string& bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }
  // Everything until the server closes the connection (or the receive time limit).
  std::string readAll() {
    std::string out;
    char buf[4096];
    for (;;) {
      boost::system::error_code ec;
      std::size_t n = socket_.read_some(boost::asio::buffer(buf), ec);
      if (ec) break;
      out.append(buf, n);
    }
    return out;
  }
  // Reads until `marker` has arrived; what was read so far.
  std::string readUntil(const std::string& marker) {
    for (;;) {
      auto pos = pending_.find(marker);
      if (pos != std::string::npos) {
        std::string out = pending_.substr(0, pos + marker.size());
        pending_.erase(0, pos + marker.size());
        return out;
      }
      char buf[4096];
      boost::system::error_code ec;
      std::size_t n = socket_.read_some(boost::asio::buffer(buf), ec);
      if (ec) return std::exchange(pending_, {});
      pending_.append(buf, n);
    }
  }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  std::string pending_;
};

// One request with "Connection: close" and its whole reply.
inline std::string exchange(std::uint16_t port, const std::string& method, const std::string& target,
                            const std::string& body = "") {
  RawClient c(port);
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!body.empty())
    req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  req += "\r\n" + body;
  c.send(req);
  return c.readAll();
}

inline int statusOf(const std::string& reply) {
  if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
  return std::stoi(reply.substr(9, 3));
}

inline std::string bodyOf(const std::string& reply) {
  auto pos = reply.find("\r\n\r\n");
  return pos == std::string::npos ? std::string() : reply.substr(pos + 4);
}

}  // namespace veldo::teamserver::testing
