/*
 * Runs one blocking HTTP exchange per call on a curl handle of its own. request and download both
 * go through perform; a null handlers pointer makes onData collect the body, otherwise onData
 * passes it on in chunks. A Transfer on the stack of perform links the callback to the request and
 * records why the callback stopped, which perform then turns into the error text.
 */
#include "core/net/http_client.hpp"

#include <curl/curl.h>

#include <mutex>

namespace veldo::net {
namespace {

// Threads that arrive during the first call wait in call_once, so no handle is created before the
// global setup has finished.
void initOnce() {
  static std::once_flag flag;
  std::call_once(flag, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  const HttpRequest* req = nullptr;
  const DownloadHandlers* handlers = nullptr;  // null: collect into body
  CURL* curl = nullptr;
  std::string* body = nullptr;
  std::uint64_t received = 0;
  bool started = false;
  bool tooLarge = false;
  bool aborted = false;
};

// Returning a number other than `n` makes curl end the transfer. The flag set beforehand tells
// perform the reason, since curl itself reports just a write error.
size_t onData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->received += n;
  if (t->received > t->req->maxBytes) {
    t->tooLarge = true;
    return 0;
  }
  if (!t->handlers) {
    t->body->append(data, n);
    return n;
  }
  if (!t->started) {
    t->started = true;
    // Curl gives -1 for an unknown length, which reaches onStart as 0.
    curl_off_t length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (t->handlers->onStart) t->handlers->onStart(length > 0 ? static_cast<std::uint64_t>(length) : 0);
  }
  if (t->handlers->onChunk && !t->handlers->onChunk(std::string_view(data, n))) {
    t->aborted = true;
    return 0;
  }
  return n;
}

HttpResponse perform(const HttpRequest& req, const DownloadHandlers* handlers) {
  initOnce();
  HttpResponse res;
  CURL* curl = curl_easy_init();
  if (!curl) {
    res.error = "curl-init";
    return res;
  }
  Transfer t;
  t.req = &req;
  t.handlers = handlers;
  t.curl = curl;
  t.body = &res.body;

  curl_slist* headers = nullptr;
  // Curl copies the appended string, so the temporary may go, but the list itself has to live
  // until the transfer ends.
  for (const auto& [name, value] : req.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());

  curl_easy_setopt(curl, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  // Without this, curl may use signals for timeouts, which does not work well with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeoutMs));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connectTimeoutMs));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Veldo/" VELDO_VERSION);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (req.method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    if (req.method != "HEAD") {
      // Curl keeps this pointer without copying, so req.body must stay unchanged during the
      // transfer. The explicit size lets the body contain zero bytes.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, req.body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    }
  }

  CURLcode code = curl_easy_perform(curl);
  // A status can be present beside an error, for instance when a 200 reply times out halfway, so
  // the status alone does not prove success.
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  res.status = static_cast<int>(status);
  // Without body data onData has not announced the start, so it is done here. An error page such
  // as a 404 streams to the handlers like any other body.
  if (handlers && code == CURLE_OK && !t.started && handlers->onStart) handlers->onStart(0);  // empty body
  // The two flags come before the curl codes, or both stops would end up as the general curl text.
  if (t.tooLarge) {
    res.error = "too-large";
  } else if (t.aborted) {
    res.error = "aborted";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    res.error = "timeout";
  } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
             code == CURLE_COULDNT_RESOLVE_PROXY) {
    res.error = "offline";
  } else if (code != CURLE_OK) {
    res.error = curl_easy_strerror(code);
  }
  // A partly received body is dropped, so a failed request does not hand back half an answer.
  if (!res.error.empty()) res.body.clear();
  if (headers) curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return res;
}

}  // namespace

HttpResponse request(const HttpRequest& req) { return perform(req, nullptr); }

HttpResponse download(const HttpRequest& req, const DownloadHandlers& handlers) { return perform(req, &handlers); }

}  // namespace veldo::net
