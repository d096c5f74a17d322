#pragma once
// Values fixed when the program is built (CMake cache variables VELDO_CLOUD_URL,
// VELDO_RELEASE_HOSTS, VELDO_UPDATE_FEED, VELDO_UPDATE_PUBKEY). Only build_settings.cpp
// sees the definitions, so changing one rebuilds one file. Empty means "none": no cloud
// service, no update feed.
#include <string_view>

namespace veldo::build {

// The cloud service's base URL (an HTTPS origin), asked for release notices and, later,
// everything of the team features.
extern const std::string_view kCloudUrl;
// Host names that may serve release packages, separated by commas.
extern const std::string_view kReleaseHosts;
// The updater's feed, `<release site>/releases/latest.json`.
extern const std::string_view kUpdateFeed;
// The updater's minisign public key: the two-line public-key file, base64 (152 characters).
extern const std::string_view kUpdatePublicKey;

}  // namespace veldo::build
