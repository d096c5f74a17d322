#pragma once
// Values fixed when the program is built (CMake cache variables of the same names).
// Empty means "none": no cloud service, no update feed.
#include <string_view>

#ifndef VELDO_CLOUD_URL
#define VELDO_CLOUD_URL ""
#endif
#ifndef VELDO_RELEASE_HOSTS
#define VELDO_RELEASE_HOSTS ""
#endif
#ifndef VELDO_UPDATE_FEED
#define VELDO_UPDATE_FEED ""
#endif
#ifndef VELDO_UPDATE_PUBKEY
#define VELDO_UPDATE_PUBKEY ""
#endif

namespace veldo::build {

// The cloud service's base URL (an HTTPS origin), asked for release notices and, later,
// everything of the team features.
inline constexpr std::string_view kCloudUrl = VELDO_CLOUD_URL;
// Host names that may serve release packages, separated by commas.
inline constexpr std::string_view kReleaseHosts = VELDO_RELEASE_HOSTS;
// The updater's feed, `<release site>/releases/latest.json`.
inline constexpr std::string_view kUpdateFeed = VELDO_UPDATE_FEED;
// The updater's minisign public key: the two-line public-key file, base64 (152 characters).
inline constexpr std::string_view kUpdatePublicKey = VELDO_UPDATE_PUBKEY;

}  // namespace veldo::build
