#pragma once
// The release notice's operations and its periodic check against the cloud service.
//
//   update.state           → {ok, offer: null | {version, critical, url?, notes, versionText,
//                             currentText}, percentTexts?}
//   update.check           → starts a check now (the page calls it when the network returns)
//   update.dismiss {version} → that version is not offered again
//
// A finished check that changes what is offered publishes the event "update"; pages then
// read update.state again.
#include <functional>
#include <optional>
#include <string>

#include "core/net/http_client.hpp"

namespace veldo::api {
class Registry;
struct Context;
}  // namespace veldo::api
namespace veldo::store {
class Store;
}

namespace veldo::shell {

void registerReleaseApi(api::Registry& registry);

// Where the release check asks: the cloud service's address in this store, empty when
// there is none. Set at wiring time by the module that knows the address; until then
// there is no server to ask.
using ReleaseServer = std::function<std::string(store::Store& store)>;
void setReleaseServer(ReleaseServer server);

// Checks at once and then every 5 minutes. Call once after the operations are registered;
// the checks run on the core loop (without one, the first check runs here and now).
void startReleaseCheck(api::Context& ctx);

// Starts one check. With a core loop the GET runs on a worker thread and its result is
// posted back to the loop (a check already under way is not doubled); without a loop it
// runs in the calling thread. Never throws; failures show nothing.
void checkForRelease(api::Context& ctx);

// For tests: the function that performs the GET (nullptr: net::request; setting it also
// forgets what pages were last told) and the release hosts (nothing: build::kReleaseHosts).
using ReleaseFetch = std::function<net::HttpResponse(const net::HttpRequest&)>;
void setReleaseFetchForTest(ReleaseFetch fetch);
void setReleaseHostsForTest(std::optional<std::string> hosts);

}  // namespace veldo::shell
