#pragma once
#include <cstdint>

namespace veldo::teamserver::http {

// Time and size limits of one connection: a peer that is slow, silent or too large
// loses its connection, never a thread.
struct Limits {
  int headerTimeoutMs = 10000;     // to receive a request's headers
  int requestTimeoutMs = 30000;    // to receive the rest of the request
  int idleTimeoutMs = 60000;       // a kept-alive connection between requests
  int writeTimeoutMs = 30000;      // for the peer to take a reply
  int streamCommentMs = 25000;     // an event stream sends at least this often, and a peer
                                   // that takes no event for one to two such periods is dropped
  std::uint32_t headerLimit = 16 * 1024;
  std::uint64_t bodyLimit = 1024 * 1024;
};

}  // namespace veldo::teamserver::http
