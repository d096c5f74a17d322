#include "teamserver/http/connection.hpp"

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <chrono>

#include "teamserver/http/streams.hpp"

namespace veldo::teamserver::http {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using boost::system::error_code;

namespace {

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// A stream whose peer stops reading is dropped rather than queue without end; the
// device reconnects and catches up by asking for what changed.
constexpr std::size_t kStreamQueueLimit = 256;

std::string headOf(const Reply& r, bool keepAlive, bool chunked, unsigned version) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " ";
  out.append(bhttp::obsolete_reason(static_cast<bhttp::status>(r.status)));
  out += "\r\n";
  for (const auto& [name, value] : r.headers) {
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
  }
  if (chunked)
    out += "Transfer-Encoding: chunked\r\n";
  else
    out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  if (!keepAlive)
    out += "Connection: close\r\n";
  else if (version < 11)
    out += "Connection: keep-alive\r\n";
  out += "\r\n";
  return out;
}

}  // namespace

Connection::Connection(asio::ip::tcp::socket socket, const Limits& limits, const Dispatch& dispatch,
                       StreamRegistry& streams)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), limits_(limits), dispatch_(dispatch),
      streams_(streams) {}

Connection::~Connection() {
  error_code ec;
  socket_.close(ec);
}

void Connection::start() {
  asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
    error_code ec;
    self->socket_.set_option(asio::ip::tcp::no_delay(true), ec);
    self->readNext();
  });
}

void Connection::arm(Wait what, int ms) {
  waiting_ = what;
  std::uint64_t generation = ++timerGeneration_;
  timer_.expires_after(std::chrono::milliseconds(ms));
  timer_.async_wait([self = shared_from_this(), generation](error_code ec) {
    if (ec || generation != self->timerGeneration_) return;
    self->onTimer();
  });
}

void Connection::disarm() {
  waiting_ = Wait::None;
  ++timerGeneration_;
  timer_.cancel();
}

void Connection::onTimer() {
  if (closed_) return;
  if (waiting_ == Wait::StreamTick) return onStreamTick();
  close();  // idle too long, or a request or a reply that does not move
}

void Connection::readNext() {
  if (closed_) return;
  if (buffer_.size() > 0) return readRequest();  // the next request has already arrived
  arm(Wait::Idle, limits_.idleTimeoutMs);
  socket_.async_wait(asio::ip::tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
    if (ec) return self->close();
    self->readRequest();
  });
}

void Connection::readRequest() {
  if (closed_) return;
  arm(Wait::Header, limits_.headerTimeoutMs);
  parser_ = std::make_unique<boost::beast::http::request_parser<boost::beast::http::string_body>>();
  parser_->header_limit(limits_.headerLimit);
  parser_->body_limit(limits_.bodyLimit);
  bhttp::async_read_header(socket_, buffer_, *parser_,
                           [self = shared_from_this()](error_code ec, std::size_t) { self->onHeader(ec); });
}

void Connection::onHeader(error_code ec) {
  if (ec) return failRead(ec);
  arm(Wait::Body, limits_.requestTimeoutMs);
  if (boost::beast::iequals(parser_->get()[bhttp::field::expect], "100-continue")) {
    asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                      [self = shared_from_this()](error_code ec, std::size_t) {
                        if (ec) return self->close();
                        self->readBody();
                      });
    return;
  }
  readBody();
}

void Connection::readBody() {
  if (closed_) return;
  bhttp::async_read(socket_, buffer_, *parser_,
                    [self = shared_from_this()](error_code ec, std::size_t) { self->onRequest(ec); });
}

void Connection::onRequest(error_code ec) {
  if (ec) return failRead(ec);
  disarm();
  Request req = parser_->release();
  parser_.reset();
  keepAlive_ = req.keep_alive();
  Outcome out = dispatch_(req);
  if (out.stream && !closed_) return beginStream(*out.stream, std::move(out.reply));
  reply(std::move(out.reply), req.method() == bhttp::verb::head);
}

void Connection::failRead(error_code ec) {
  if (closed_) return;
  int status = 0;
  if (ec == bhttp::error::body_limit)
    status = 413;
  else if (ec == bhttp::error::header_limit)
    status = 431;
  else if (ec.category() == make_error_code(bhttp::error::end_of_stream).category() &&
           ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message)
    status = 400;                   // the bytes are not HTTP
  if (status == 0) return close();  // the peer went away or was too slow
  disarm();
  keepAlive_ = false;
  Reply r = errorReply(status, status == 413 ? "too-large" : status == 431 ? "headers-too-large" : "bad-request");
  r.close = true;
  reply(std::move(r), false);
}

void Connection::reply(Reply r, bool headOnly) {
  if (closed_) return;
  bool keep = keepAlive_ && !r.close;
  outHead_ = headOf(r, keep, false, 11);
  outBody_ = headOnly ? std::string() : std::move(r.body);
  arm(Wait::Write, limits_.writeTimeoutMs);
  std::array<asio::const_buffer, 2> buffers{asio::buffer(outHead_), asio::buffer(outBody_)};
  asio::async_write(socket_, buffers, [self = shared_from_this(), keep](error_code ec, std::size_t) {
    self->outHead_.clear();
    self->outBody_.clear();
    if (ec || !keep) {
      if (!ec) {
        error_code ignored;
        self->socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
      }
      return self->close();
    }
    self->readNext();
  });
}

void Connection::beginStream(const std::string& channel, Reply head) {
  channel_ = channel;
  std::string greeting = std::move(head.body);
  head.headers.emplace_back("Content-Type", "text/event-stream");
  head.headers.emplace_back("Cache-Control", "no-store");
  head.headers.emplace_back("X-Accel-Buffering", "no");
  auto first = std::make_shared<const std::string>(headOf(head, true, true, 11) + eventChunk(greeting));
  buffer_ = boost::beast::flat_buffer();  // a stream reads nothing more: its buffer goes
  // Registered before the head goes out: nothing published from now on is missed.
  streams_.subscribe(channel_, shared_from_this());
  queue_.push_back(std::move(first));
  writeQueued();
  arm(Wait::StreamTick, limits_.streamCommentMs);
  watchStreamPeer();
}

void Connection::watchStreamPeer() {
  // A device sends nothing more on its stream: reading only tells when it is gone.
  socket_.async_wait(asio::ip::tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
    if (ec || self->closed_) return self->close();
    // Non-blocking: a readiness that has gone by the time of the read must not hold the
    // loop's thread in a blocking read.
    std::array<char, 64> scratch;
    error_code rec;
    self->socket_.non_blocking(true, rec);
    std::size_t n = rec ? 0 : self->socket_.read_some(asio::buffer(scratch), rec);
    if (rec == asio::error::would_block || (!rec && n > 0)) return self->watchStreamPeer();
    self->close();
  });
}

void Connection::push(std::shared_ptr<const std::string> chunk) {
  asio::post(socket_.get_executor(), [self = shared_from_this(), chunk = std::move(chunk)]() mutable {
    if (self->closed_) return;
    if (self->queue_.size() >= kStreamQueueLimit) return self->close();
    self->queue_.push_back(std::move(chunk));
    self->writeQueued();
  });
}

void Connection::writeQueued() {
  if (writing_ || closed_ || queue_.empty()) return;
  writing_ = true;
  writeStartTick_ = tick_;
  wroteThisTick_ = true;
  const std::string& next = *queue_.front();
  asio::async_write(socket_, asio::buffer(next), [self = shared_from_this()](error_code ec, std::size_t) {
    self->writing_ = false;
    if (!self->queue_.empty()) self->queue_.erase(self->queue_.begin());
    if (ec) return self->close();
    if (self->closed_) return;
    self->writeQueued();
  });
}

// A stream's one timer ticks every streamCommentMs instead of being re-armed for each
// event (re-arming costs a cancelled wait per event, which a publish to tens of
// thousands of streams pays many times over). A tick after a quiet period sends a
// comment that keeps proxies and the peer from taking the stream for dead; a write
// that has not finished within a whole period ends the stream.
void Connection::onStreamTick() {
  if (writing_ && writeStartTick_ < tick_) return close();
  if (!wroteThisTick_) {
    static const auto comment = std::make_shared<const std::string>(eventChunk(": keep-alive\n\n"));
    queue_.push_back(comment);
    writeQueued();
  }
  ++tick_;
  wroteThisTick_ = false;
  arm(Wait::StreamTick, limits_.streamCommentMs);
}

void Connection::shutdown() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] { self->close(); });
}

void Connection::close() {
  if (closed_) return;
  closed_ = true;
  disarm();
  error_code ec;
  socket_.close(ec);
  queue_.clear();
  if (!channel_.empty()) streams_.unsubscribe(channel_, this);
}

}  // namespace veldo::teamserver::http
