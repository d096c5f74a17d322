/*
 * Speaks just enough HTTP/1.1 over a loopback TCP socket to send requests and take their replies
 * apart. openSession trades the launch address for a cookie on a connection of its own; Session
 * then puts that cookie into each POST it builds. Conn writes the bytes and gathers what arrives
 * in in_, the buffer its reading methods share and cut replies from.
 */
#include "bench/http_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace veldo::bench {

Conn::Conn(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connect leaves fd_ at -1, which send and readSome both test, so they fail at once.
  if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

Conn::~Conn() {
  if (fd_ >= 0) ::close(fd_);
}

bool Conn::send(const std::string& data) {
  // MSG_NOSIGNAL makes a write to a closed connection an error instead of a SIGPIPE; a short write
  // counts as failure too.
  return fd_ >= 0 && ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == ssize_t(data.size());
}

std::optional<std::string> Conn::readReply(int waitMs) {
  while (true) {
    size_t end = in_.find("\r\n\r\n");
    if (end != std::string::npos) {
      size_t at = in_.find("Content-Length: ");
      // Without the header, at is npos, which is not below end, so the length is 0; a match inside
      // the body is ruled out the same way.
      size_t length = at < end ? std::strtoul(in_.c_str() + at + 16, nullptr, 10) : 0;
      if (in_.size() >= end + 4 + length) {
        std::string body = in_.substr(end + 4, length);
        // Bytes of a following reply that came in the same read stay for the next call.
        in_.erase(0, end + 4 + length);
        return body;
      }
    }
    // waitMs bounds each wait for data, not the whole reply.
    if (!readSome(waitMs)) return std::nullopt;
  }
}

bool Conn::readUntil(std::string_view needle, int waitMs) {
  while (in_.find(needle) == std::string::npos)
    if (!readSome(waitMs)) return false;
  in_.clear();
  return true;
}

std::string Conn::readToClose(int waitMs) {
  while (readSome(waitMs)) {
  }
  return std::move(in_);
}

bool Conn::readSome(int waitMs) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0) return false;
  char buf[65536];
  ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
  if (n <= 0) return false;
  in_.append(buf, static_cast<size_t>(n));
  return true;
}

std::string Session::request(std::string_view op, const std::string& body, bool close) const {
  return "POST /api/" + std::string(op) + " HTTP/1.1\r\nHost: " + host + "\r\nCookie: " + cookie +
         "\r\nContent-Type: application/json\r\nOrigin: http://" + host + "\r\nSec-Fetch-Site: same-origin\r\n" +
         (close ? "Connection: close\r\n" : "") + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::optional<std::string> Session::call(Conn& c, std::string_view op, const std::string& body, int waitMs) const {
  if (!c.send(request(op, body))) return std::nullopt;
  return c.readReply(waitMs);
}

std::optional<Session> openSession(int port, const std::string& launchUrl) {
  Session s;
  s.host = "127.0.0.1:" + std::to_string(port);
  size_t path = launchUrl.find("/?");
  if (path == std::string::npos) return std::nullopt;
  Conn c(port);
  // Connection: close lets readToClose end when the server closes instead of waiting out its 30
  // seconds.
  if (!c.send("GET " + launchUrl.substr(path) + " HTTP/1.1\r\nHost: " + s.host + "\r\nConnection: close\r\n\r\n"))
    return std::nullopt;
  std::string reply = c.readToClose(30000);
  size_t at = reply.find("Set-Cookie: ");
  if (at == std::string::npos) return std::nullopt;
  // From "Set-Cookie: a=b; Path=/" this keeps "a=b".
  s.cookie = reply.substr(at + 12, reply.find_first_of(";\r", at) - at - 12);
  return s;
}

std::string replyField(const std::string& json, const std::string& name) {
  size_t at = json.find("\"" + name + "\":\"");
  if (at == std::string::npos) return std::string();
  at += name.size() + 4;
  return json.substr(at, json.find('"', at) - at);
}

}  // namespace veldo::bench
