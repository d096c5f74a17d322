#pragma once
// One connection of the loopback server, driven by the server's event loop (one thread):
// it reads requests within time limits, writes each reply in a single write, and can turn
// into an event stream that holds no thread while it waits. Every member is called on the
// event loop's thread only.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldo::api {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;

struct HttpReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A body that outlives the connection (the embedded assets): sent without a copy.
  std::optional<std::string_view> staticBody;
  bool headOnly = false;  // a HEAD request: the headers and the length, no body
  bool close = false;     // close the connection after this reply
};

struct HttpLimits {
  int requestTimeoutMs = 30000;    // to receive one request's headers and body
  int idleTimeoutMs = 60000;       // a kept-alive connection between requests
  int writeTimeoutMs = 30000;      // for the peer to take a reply or an event
  int keepAliveCommentMs = 15000;  // an event stream sends something at least this often
  std::uint32_t headerLimit = 64 * 1024;
  std::uint64_t bodyLimit = 256ull * 1024 * 1024;
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  struct Handlers {
    // A complete request; the handler answers later with reply() or beginStream().
    std::function<void(const std::shared_ptr<HttpConnection>&, HttpRequest&&)> onRequest;
    // The reply to a request that could not be read (status 400, 413 or 431).
    std::function<HttpReply(int status)> unreadable;
    std::function<void(HttpConnection*)> onClosed;
  };
  // The text an event stream sends now (empty: nothing new); sets `ended` when the
  // stream is over.
  using StreamNext = std::function<std::string(bool& ended)>;

  HttpConnection(boost::asio::ip::tcp::socket socket, const HttpLimits& limits, Handlers handlers);
  ~HttpConnection();

  void start();
  // Answers the request being handled; then reads the next one, or closes.
  void reply(HttpReply reply);
  // Answers the request being handled with an event stream: `head` (status and headers),
  // then `greeting` as the first data; afterwards what `next` gives after each notify().
  void beginStream(HttpReply head, std::string greeting, StreamNext next);
  // News for an event stream (nothing for other connections).
  void notify();
  void close();
  bool closed() const { return closed_; }

 private:
  enum class Wait { None, Idle, Request, Write, StreamQuiet };
  void arm(Wait what, int ms);
  void disarm();
  void onTimer();
  void readNext();
  void readRequest();
  void onHeader(boost::system::error_code ec);
  void readBody();
  void onRequest(boost::system::error_code ec);
  void failRead(boost::system::error_code ec);
  std::string head(const HttpReply& reply, bool keepAlive, bool chunked) const;
  void pump();
  void sendStream(std::string data);
  void watchStreamPeer();

  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer timer_;
  HttpLimits limits_;
  Handlers handlers_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  Wait waiting_ = Wait::None;
  std::uint64_t timerGeneration_ = 0;
  bool keepAlive_ = true;
  unsigned version_ = 11;
  bool closed_ = false;
  // The reply being written: kept until the write completes.
  std::string outHead_;
  std::string outBody_;
  // Event stream state.
  bool streaming_ = false;
  bool writing_ = false;
  bool pending_ = false;
  bool ending_ = false;
  StreamNext next_;
  std::string streamOut_;
  char discard_[512];
};

}  // namespace veldo::api
