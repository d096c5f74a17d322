/*
 * Turns a request body into a JSON object, checking the content type first and the body second,
 * and fills `refusal` only when it returns nullopt.
 */
#include "teamserver/api/json_body.hpp"

#include <boost/beast/core/string.hpp>
#include <boost/json/parse.hpp>

namespace veldo::teamserver::api {

std::optional<boost::json::object> jsonBody(const http::Request& request, http::Reply& refusal) {
  std::string_view type = request[boost::beast::http::field::content_type];
  auto semi = type.find(';');
  // Parameters are cut off: "application/json; charset=utf-8" leaves "application/json". Without a
  // semicolon, find gives npos and the whole value stays.
  std::string_view mime = type.substr(0, semi);
  while (!mime.empty() && mime.back() == ' ') mime.remove_suffix(1);
  if (!boost::beast::iequals(mime, "application/json")) {
    refusal = http::errorReply(415, "input");
    return std::nullopt;
  }
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(request.body(), ec);
  if (ec || !v.is_object()) {
    refusal = http::errorReply(400, "input");
    return std::nullopt;
  }
  return std::move(v.as_object());
}

}  // namespace veldo::teamserver::api
