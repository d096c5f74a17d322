#pragma once
// The desktop's self-updater: the feed and package rules of host/updater.hpp with this
// build's feed and public key, behind the interface the desktop operations use.
#include <memory>
#include <string>

#include "host/platform_api.hpp"
#include "host/updater.hpp"

namespace veldo::host {

// Nothing when this build has no update feed or no public key.
std::unique_ptr<SelfUpdater> makeSelfUpdater(const std::string& executablePath);
// The same over a given configuration (tests use a feed on loopback and their own key).
std::unique_ptr<SelfUpdater> makeSelfUpdater(UpdateConfig config);

}  // namespace veldo::host
