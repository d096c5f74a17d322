#pragma once
#include <boost/json/object.hpp>
#include <optional>

#include "teamserver/http/message.hpp"

namespace veldo::teamserver::api {

// The request's body as a JSON object. Without one (wrong content type, not JSON,
// not an object) `refusal` holds the reply to send: 415 or 400 with error "input".
std::optional<boost::json::object> jsonBody(const http::Request& request, http::Reply& refusal);

}  // namespace veldo::teamserver::api
