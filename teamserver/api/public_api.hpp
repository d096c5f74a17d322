#pragma once
// The requests that need no account: health (with the maintenance flag), the public
// notice, the usage ping and the release on offer.
#include "teamserver/http/router.hpp"
#include "teamserver/storage.hpp"

namespace veldo::teamserver::api {

void addPublicRoutes(http::Router& router, storage::Storage& storage);

}  // namespace veldo::teamserver::api
