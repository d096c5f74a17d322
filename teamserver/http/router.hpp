#pragma once
// Routes by method and path. A route's pattern is a list of segments; a segment
// ":name" matches one non-empty segment and hands it (decoded) to the handler.
// A path that matches no route gives 404, one that matches only for other methods 405.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "teamserver/http/message.hpp"

namespace veldo::teamserver::http {

using Handler = std::function<Outcome(const Request&, const Params&)>;

class Router {
 public:
  void add(std::string method, std::string_view pattern, Handler handler);
  // The handler's outcome, or the reply for an unknown path or method.
  Outcome dispatch(const Request& request) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
  };
  std::vector<Route> routes_;
};

// The segments of a path ("/api/a/" gives "api", "a"); empty segments are dropped.
std::vector<std::string_view> pathSegments(std::string_view path);

}  // namespace veldo::teamserver::http
