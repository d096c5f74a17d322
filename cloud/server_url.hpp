#pragma once
// The cloud service's address: the one the user stored (`veldo:syncurl`, plain text) or
// the one the program was built with.
#include <string>
#include <string_view>

namespace veldo::store {
class Store;
}

namespace veldo::cloud {

inline constexpr std::string_view kSyncUrlKey = "veldo:syncurl";

// The address trimmed of blanks and trailing slashes when it is a usable server URL,
// else empty. Usable: `https://` and a host with a dot in it (a port and a path may
// follow), or exactly `http://localhost` / `http://127.0.0.1` with an optional port,
// for a team server on this machine. Scheme and host letters may be of either case.
std::string cleanServerUrl(std::string_view raw);

// The stored address when it is usable, else the built-in one (build::kCloudUrl) when it
// is; empty means there is no server to ask.
std::string serverBase(store::Store& store);

}  // namespace veldo::cloud
