/*
 * Turns the build's definitions into constants that other files reach through the header's
 * declarations.
 */
#include "core/api/build_settings.hpp"

namespace veldo::build {

const std::string_view kCloudUrl = VELDO_CLOUD_URL;
const std::string_view kReleaseHosts = VELDO_RELEASE_HOSTS;
const std::string_view kUpdateFeed = VELDO_UPDATE_FEED;
const std::string_view kUpdatePublicKey = VELDO_UPDATE_PUBKEY;

}  // namespace veldo::build
