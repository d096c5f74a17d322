/*
 * Finds the handler for a request by comparing path segments with the registered routes, in the
 * order they were added. The first route that fits both path and method answers, so a literal
 * route must be added before a parameter route that would also match it.
 */
#include "teamserver/http/router.hpp"

#include <stdexcept>

namespace veldo::teamserver::http {

// Empty segments are dropped, so "/a//b/" and "/a/b" are the same. The views point into path,
// which must outlive them.
std::vector<std::string_view> pathSegments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < path.size()) {
    auto slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > i) out.push_back(path.substr(i, slash - i));
    i = slash + 1;
  }
  return out;
}

void Router::add(std::string method, std::string_view pattern, Handler handler) {
  Route r{std::move(method), {}, std::move(handler)};
  for (auto s : pathSegments(pattern)) {
    if (s == ":") throw std::invalid_argument("route parameter without a name");
    r.segments.emplace_back(s);
  }
  routes_.push_back(std::move(r));
}

Outcome Router::dispatch(const Request& request) const {
  std::string path;
  Params params;
  if (!splitTarget(request.target(), path, params.query)) return {errorReply(400, "bad-request"), {}};
  auto segments = pathSegments(path);
  bool otherMethod = false;
  std::string_view method = request.method_string();
  for (const auto& route : routes_) {
    if (route.segments.size() != segments.size()) continue;
    std::map<std::string, std::string, std::less<>> found;
    bool match = true;
    for (std::size_t i = 0; i < segments.size() && match; ++i) {
      const std::string& want = route.segments[i];
      // front() needs a non-empty segment, which pathSegments guarantees.
      if (want.front() == ':') {
        auto value = percentDecode(segments[i], false);
        // A malformed or empty parameter only rules out this route, so the request can end as 404
        // rather than 400.
        if (!value || value->empty()) match = false;
        else found.emplace(want.substr(1), std::move(*value));
      } else {
        match = want == segments[i];
      }
    }
    if (!match) continue;
    // HEAD is answered by the GET route, without a body (the connection drops it).
    bool sameMethod = route.method == method || (method == "HEAD" && route.method == "GET");
    if (!sameMethod) {
      // The search goes on, since a later route may have the right method; the flag turns a final
      // miss into 405.
      otherMethod = true;
      continue;
    }
    params.path = std::move(found);
    return route.handler(request, params);
  }
  if (otherMethod) return {errorReply(405, "method"), {}};
  return {errorReply(404, "not-found"), {}};
}

}  // namespace veldo::teamserver::http
