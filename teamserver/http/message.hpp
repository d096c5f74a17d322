#pragma once
// The request and reply records the router and the handlers speak: a handler reads a
// parsed request and returns a reply, or asks for an event stream on a channel.
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/json/object.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldo::teamserver::http {

using Request = boost::beast::http::request<boost::beast::http::string_body>;

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool close = false;  // close the connection after this reply
};

// What a handler gives back: a reply, or (with `stream` set) the start of an event
// stream on that channel; `body` of the reply is then the stream's first data.
struct Outcome {
  Reply reply;
  std::optional<std::string> stream;
};

// Path parameters by name (":id" in a route gives "id") and the query's fields.
struct Params {
  std::map<std::string, std::string, std::less<>> path;
  std::map<std::string, std::string, std::less<>> query;
  std::string_view get(std::string_view name) const;
};

// `{ok: true, ...fields}` with status 200.
Reply okReply(boost::json::object fields = {});
// `{ok: false, error: code}` with the given status.
Reply errorReply(int status, std::string_view code);
Reply jsonReply(int status, const boost::json::object& body);

// Splits "/a/b?x=1&y=%20" into the path and the decoded query fields; false when the
// target is not an absolute path or its escapes are malformed.
bool splitTarget(std::string_view target, std::string& path,
                 std::map<std::string, std::string, std::less<>>& query);
// %XX and "+" decoding of one query component; nullopt on a malformed escape.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);

}  // namespace veldo::teamserver::http
