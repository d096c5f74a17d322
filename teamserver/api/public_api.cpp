/*
 * Registers the routes that answer without an account, each a small handler working on the
 * storage. The GET handlers ask the storage anew on every request, so they hold no copy of a
 * setting that could go stale. The ping is the one that writes, and it checks both of its fields
 * before it does.
 */
#include "teamserver/api/public_api.hpp"

#include "teamserver/api/json_body.hpp"
#include "teamserver/api/server_settings.hpp"

namespace veldo::teamserver::api {

namespace json = boost::json;
using http::Outcome;
using http::Params;
using http::Request;

// The handlers keep a reference to `storage`, so it must outlive the router.
void addPublicRoutes(http::Router& router, storage::Storage& storage) {
  // The programs probe /health; /api/health is the same answer under the API's prefix.
  auto health = [&storage](const Request&, const Params&) {
    Maintenance m = readMaintenance(storage);
    return Outcome{http::okReply({{"maintenance", m.on}, {"message", m.message}}), {}};
  };
  router.add("GET", "/health", health);
  router.add("GET", "/api/health", health);

  router.add("GET", "/api/notice", [&storage](const Request&, const Params&) {
    auto n = readNotice(storage);
    // `notice` is sent as null when there is none, so the key is present in each answer.
    json::value notice = n ? json::value(json::object{{"text", n->text}, {"at", n->at}}) : json::value(nullptr);
    return Outcome{http::okReply({{"notice", notice}}), {}};
  });

  // Only the version and the language are counted; the sender's address and the rest
  // of the body are not kept.
  router.add("POST", "/api/stats/ping", [&storage](const Request& request, const Params&) {
    http::Reply refusal;
    auto body = jsonBody(request, refusal);
    if (!body) return Outcome{refusal, {}};
    auto version = body->find("version");
    auto lang = body->find("lang");
    // The end() test comes first because a missing field's iterator may not be dereferenced; the
    // same holds for `lang`.
    bool versionOk = version != body->end() && version->value().is_string() &&
                     validVersion(version->value().as_string());
    bool langOk = lang != body->end() && lang->value().is_string() &&
                  (lang->value().as_string() == "fa" || lang->value().as_string() == "en" ||
                   lang->value().as_string() == "ar");
    // Past this line both iterators point at checked strings, which the countPing call relies on.
    if (!versionOk || !langOk) return Outcome{http::errorReply(400, "input"), {}};
    storage.countPing(version->value().as_string(), lang->value().as_string());
    return Outcome{http::okReply(), {}};
  });

  router.add("GET", "/api/app/latest", [&storage](const Request&, const Params&) {
    auto r = readRelease(storage);
    json::value release = r ? json::value(releaseJson(*r)) : json::value(nullptr);
    return Outcome{http::okReply({{"release", release}}), {}};
  });
}

}  // namespace veldo::teamserver::api
