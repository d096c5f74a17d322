#pragma once
// One HTTP connection: reads requests within the limits, answers each with one write,
// keeps the connection alive between requests, and can turn into an event stream that
// waits without a thread. All of its work runs on its own strand.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "teamserver/http/limits.hpp"
#include "teamserver/http/message.hpp"

namespace veldo::teamserver::http {

class StreamRegistry;

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // Answers one complete request (run on the connection's strand).
  using Dispatch = std::function<Outcome(const Request&)>;

  Connection(boost::asio::ip::tcp::socket socket, const Limits& limits, const Dispatch& dispatch,
             StreamRegistry& streams);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void start();
  // Queues a preformatted chunk for an event stream (from any thread).
  void push(std::shared_ptr<const std::string> chunk);
  // Closes the connection (from any thread).
  void shutdown();

 private:
  enum class Wait { None, Idle, Header, Body, Write, StreamTick };
  void arm(Wait what, int ms);
  void disarm();
  void onTimer();
  void readNext();
  void readRequest();
  void onHeader(boost::system::error_code ec);
  void readBody();
  void onRequest(boost::system::error_code ec);
  void failRead(boost::system::error_code ec);
  void reply(Reply reply, bool headOnly);
  void beginStream(const std::string& channel, Reply head);
  void watchStreamPeer();
  void writeQueued();
  void onStreamTick();
  void close();

  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer timer_;
  const Limits& limits_;
  const Dispatch& dispatch_;
  StreamRegistry& streams_;
  boost::beast::flat_buffer buffer_;
  // Held only while a request is read: a stream or an idle connection does not carry it.
  std::unique_ptr<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  Wait waiting_ = Wait::None;
  std::uint64_t timerGeneration_ = 0;
  bool keepAlive_ = true;
  bool closed_ = false;
  std::string outHead_;
  std::string outBody_;
  // Event stream state: the channel, the chunks waiting to go out and the one being written.
  std::string channel_;
  // A vector, not a deque: an idle stream then holds no preallocated block.
  std::vector<std::shared_ptr<const std::string>> queue_;
  bool writing_ = false;
  bool wroteThisTick_ = false;
  std::uint32_t tick_ = 0;
  std::uint32_t writeStartTick_ = 0;
};

}  // namespace veldo::teamserver::http
