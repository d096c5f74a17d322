/*
 * Carries one socket through a cycle of asynchronous steps: wait for bytes, read the header, read
 * the body, hand the request out, write the answer, then start again or close. beginStream()
 * leaves that cycle for good; from then on pump() and sendStream() supply the data, with one write
 * in flight at a time. A single timer serves all waits, and waiting_ tells what its expiry means.
 * Each completion handler holds a shared pointer, so the object lives while an operation is
 * pending and must be owned by a shared_ptr before start().
 */
#include "core/api/http_connection.hpp"

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <chrono>
#include <cstdio>

namespace veldo::api {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;

namespace {

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// Frames data for chunked transfer: its length in hexadecimal, the data, a line end. The 14 bytes
// of the keep-alive comment get the size line "e". Empty data would give size 0, which ends the
// stream, so the data must not be empty.
std::string chunk(std::string_view data) {
  char size[20];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  std::string out(size);
  out.append(data);
  out += "\r\n";
  return out;
}

}  // namespace

HttpConnection::HttpConnection(asio::ip::tcp::socket socket, const HttpLimits& limits, Handlers handlers)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), limits_(limits), handlers_(std::move(handlers)) {}

HttpConnection::~HttpConnection() {
  error_code ec;
  socket_.close(ec);
}

void HttpConnection::start() {
  // Replies leave at once: small replies never wait for the peer's delayed ACK.
  error_code ec;
  socket_.set_option(asio::ip::tcp::no_delay(true), ec);
  readNext();
}

void HttpConnection::arm(Wait what, int ms) {
  waiting_ = what;
  // Cancelling cannot recall a handler already queued as expired; the generation number makes such
  // a late one return instead of acting on a newer wait.
  std::uint64_t generation = ++timerGeneration_;
  timer_.expires_after(std::chrono::milliseconds(ms));
  timer_.async_wait([self = shared_from_this(), generation](error_code ec) {
    if (ec || generation != self->timerGeneration_) return;
    self->onTimer();
  });
}

void HttpConnection::disarm() {
  waiting_ = Wait::None;
  ++timerGeneration_;
  timer_.cancel();
}

void HttpConnection::onTimer() {
  if (closed_) return;
  if (waiting_ == Wait::StreamQuiet) {
    sendStream(chunk(": keep-alive\n\n"));
    return;
  }
  close();  // idle too long, or a request or a reply that does not move
}

void HttpConnection::readNext() {
  if (closed_) return;
  if (buffer_.size() > 0) {
    readRequest();  // the next request has already arrived
    return;
  }
  arm(Wait::Idle, limits_.idleTimeoutMs);
  // Only waits until the socket is readable, so the idle limit runs up to the first byte and the
  // request limit starts there.
  socket_.async_wait(asio::ip::tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
    if (ec) return self->close();
    self->readRequest();
  });
}

void HttpConnection::readRequest() {
  if (closed_) return;
  arm(Wait::Request, limits_.requestTimeoutMs);
  // A parser serves one message, so each request gets a new one; buffer_ stays, since it may
  // already hold bytes of the next request.
  parser_.emplace();
  parser_->header_limit(limits_.headerLimit);
  parser_->body_limit(limits_.bodyLimit);
  http::async_read_header(socket_, buffer_, *parser_,
                          [self = shared_from_this()](error_code ec, std::size_t) { self->onHeader(ec); });
}

void HttpConnection::onHeader(error_code ec) {
  if (ec) return failRead(ec);
  if (boost::beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
    // The client may hold its body back until this line arrives; the request time limit keeps
    // running meanwhile.
    asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                      [self = shared_from_this()](error_code ec, std::size_t) {
                        if (ec) return self->close();
                        self->readBody();
                      });
    return;
  }
  readBody();
}

void HttpConnection::readBody() {
  if (closed_) return;
  http::async_read(socket_, buffer_, *parser_,
                   [self = shared_from_this()](error_code ec, std::size_t) { self->onRequest(ec); });
}

void HttpConnection::onRequest(error_code ec) {
  if (ec) return failRead(ec);
  disarm();  // no time limit while the request is handled: the core may take a while
  HttpRequest req = parser_->release();
  parser_.reset();
  keepAlive_ = req.keep_alive();
  version_ = req.version();
  handlers_.onRequest(shared_from_this(), std::move(req));
}

void HttpConnection::failRead(error_code ec) {
  if (closed_) return;
  int status = 0;
  if (ec == http::error::body_limit)
    status = 413;
  else if (ec == http::error::header_limit)
    status = 431;
  else if (ec.category() == make_error_code(http::error::end_of_stream).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message)
    status = 400;                   // the bytes are not HTTP
  if (status == 0) return close();  // the peer went away or was too slow
  disarm();
  // Where the next request would begin is unknown after a failed read, so the connection cannot be
  // reused.
  keepAlive_ = false;
  HttpReply r = handlers_.unreadable(status);
  r.close = true;
  reply(std::move(r));
}

std::string HttpConnection::head(const HttpReply& r, bool keepAlive, bool chunked) const {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " ";
  out.append(http::obsolete_reason(static_cast<http::status>(r.status)));
  out += "\r\n";
  for (const auto& [name, value] : r.headers) {
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
  }
  if (chunked) {
    out += "Transfer-Encoding: chunked\r\n";
  } else {
    std::size_t length = r.staticBody ? r.staticBody->size() : r.body.size();
    out += "Content-Length: " + std::to_string(length) + "\r\n";
  }
  if (!keepAlive)
    out += "Connection: close\r\n";
  else if (version_ < 11)
    out += "Connection: keep-alive\r\n";
  out += "\r\n";
  return out;
}

void HttpConnection::reply(HttpReply r) {
  if (closed_ || streaming_) return;
  bool keep = keepAlive_ && !r.close;
  // Built before r.body is moved out, because head() takes the Content-Length from it.
  outHead_ = head(r, keep, false);
  outBody_ = std::move(r.body);
  // Taken after the move: a short string keeps its characters inside the object, so a view of
  // r.body would not follow them into outBody_.
  std::string_view body = r.staticBody ? *r.staticBody : std::string_view(outBody_);
  if (r.headOnly) body = {};
  arm(Wait::Write, limits_.writeTimeoutMs);
  // Head and body leave in one write (a gathered send).
  std::array<asio::const_buffer, 2> buffers{asio::buffer(outHead_), asio::buffer(body.data(), body.size())};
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

void HttpConnection::beginStream(HttpReply h, std::string greeting, StreamNext next) {
  if (closed_ || streaming_) return;
  streaming_ = true;
  next_ = std::move(next);
  pending_ = true;  // what was published while the stream was being set up
  buffer_.clear();
  watchStreamPeer();
  // When this write completes, pending_ makes its handler call pump(), which picks up that early
  // news.
  sendStream(head(h, true, true) + chunk(greeting));
}

void HttpConnection::watchStreamPeer() {
  // A page sends nothing more on its event stream: reading only tells when it is gone.
  socket_.async_read_some(asio::buffer(discard_), [self = shared_from_this()](error_code ec, std::size_t) {
    if (ec) return self->close();
    self->watchStreamPeer();
  });
}

void HttpConnection::notify() {
  if (!streaming_ || closed_) return;
  pump();
}

void HttpConnection::pump() {
  // News during a write only sets the flag, so ten notify() calls in that time lead to a single
  // pump() when the write ends.
  if (writing_ || ending_) {
    pending_ = true;
    return;
  }
  pending_ = false;
  bool ended = false;
  std::string text = next_(ended);
  if (ended) {
    // Set before sending, so that the write's handler closes the connection once the last chunk is
    // out.
    ending_ = true;
    sendStream("0\r\n\r\n");  // the last chunk: the stream is over
    return;
  }
  if (!text.empty()) sendStream(chunk(text));
}

void HttpConnection::sendStream(std::string data) {
  if (closed_) return;
  writing_ = true;
  streamOut_ = std::move(data);
  arm(Wait::Write, limits_.writeTimeoutMs);
  asio::async_write(socket_, asio::buffer(streamOut_), [self = shared_from_this()](error_code ec, std::size_t) {
    self->writing_ = false;
    if (ec || self->ending_) return self->close();
    // Armed only after a write has ended, so the comment sent by onTimer() does not overlap
    // another write.
    self->arm(Wait::StreamQuiet, self->limits_.keepAliveCommentMs);
    if (self->pending_) self->pump();
  });
}

void HttpConnection::close() {
  if (closed_) return;
  // Set first: closing the socket makes pending operations fail, and their handlers call close()
  // again, which must not report the end twice.
  closed_ = true;
  disarm();
  error_code ec;
  socket_.close(ec);
  if (handlers_.onClosed) handlers_.onClosed(this);
}

}  // namespace veldo::api
