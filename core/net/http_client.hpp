#pragma once
// A small blocking HTTP client over libcurl, for the program's outside connections
// (release notices, the update feed and its packages, later the cloud service).
// Every call blocks: run it on a worker thread, never on the core thread, and post
// the result back to the core loop.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldo::net {

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // only http:// and https:// are followed
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int timeoutMs = 30000;  // the whole exchange
  int connectTimeoutMs = 10000;
  std::uint64_t maxBytes = 8u << 20;  // a longer body fails with "too-large"
};

struct HttpResponse {
  int status = 0;     // the HTTP status; 0 when no response came
  std::string body;   // empty for download()
  std::string error;  // empty when a response came; else "timeout", "offline", "too-large", "aborted" or curl's text
  bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

// Sends the request and keeps the whole body in memory.
HttpResponse request(const HttpRequest& req);

// Streams the body to `onChunk` instead of memory. `onStart` runs once before the first
// chunk with the announced length (0 when the server gives none); `onChunk` returning
// false aborts the transfer ("aborted").
struct DownloadHandlers {
  std::function<void(std::uint64_t total)> onStart;
  std::function<bool(std::string_view chunk)> onChunk;
};
HttpResponse download(const HttpRequest& req, const DownloadHandlers& handlers);

}  // namespace veldo::net
