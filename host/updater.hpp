#pragma once
// The self-updater: asks the update feed for a newer release, downloads its package (the
// new executable itself), checks its minisign signature against the public key built
// into the program and only then replaces the running executable, in one rename().
//
// The feed is a JSON file:
//   {"version": "1.123.0", "notes": "...", "pub_date": "...",
//    "platforms": {"linux-x86_64": {"url": "https://.../veldo-1.123.0-linux-x86_64",
//                                   "signature": "<base64 of the .minisig file's text>"}}}
//
// check() and install() block on the network: run them on a worker thread. Nothing here
// relaunches the program; the caller does that after a successful install.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldo::host {

// This build's entry in the feed's "platforms".
#if defined(__linux__) && defined(__aarch64__)
inline constexpr std::string_view kUpdatePlatform = "linux-aarch64";
#else
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";
#endif

struct UpdateConfig {
  std::string feedUrl;         // empty: no updater
  std::string publicKey;       // minisign public key (see minisign::parsePublicKey); empty: no updater
  std::string executablePath;  // the file that install() replaces
  std::string platform = std::string(kUpdatePlatform);
  std::string runningVersion = VELDO_VERSION;
};

// The configuration of this build: the feed and key from the build settings.
UpdateConfig buildUpdateConfig(std::string executablePath);

struct UpdateOffer {
  std::string version;
  std::string url;
  std::string signature;  // the .minisig file's text
  std::string notes;
};

struct UpdateCheck {
  std::optional<UpdateOffer> offer;
  std::string reason;  // why nothing is offered, for the log
};

// Asks the feed; an offer only when it names a newer release with a package for this
// platform on an allowed address and a signature.
UpdateCheck check(const UpdateConfig& config);

// The same rules over a feed's text already fetched.
UpdateCheck readFeed(const UpdateConfig& config, std::string_view feedText);

// Whether release version `candidate` is greater than `running`, comparing the numbers
// from the left; missing or non-numeric fields of `running` count as 0.
bool isNewerVersion(std::string_view candidate, std::string_view running);

// Where the updater fetches from: https, or http only on this machine (127.0.0.1 or
// localhost, any port), without a user name in the address.
bool isAllowedUpdateUrl(std::string_view url);

// The download's percentage: start() gives the announced total (0 when unknown) and
// resets the count, each chunk adds its length, and the percentage is
// min(99, round(received / total × 100)) (0 while the total is unknown) until finish()
// makes it 100.
class ProgressMeter {
 public:
  void start(std::uint64_t total);
  void add(std::uint64_t length);
  void finish();
  int percent() const;
  std::uint64_t received() const { return received_; }
  std::uint64_t total() const { return total_; }

 private:
  std::uint64_t total_ = 0;
  std::uint64_t received_ = 0;
  bool finished_ = false;
};

// Packages larger than this are refused.
inline constexpr std::uint64_t kMaxPackageBytes = 512ull << 20;

// Called with the percentage whenever it changes (on the installing thread).
using ProgressCallback = std::function<void(int percent)>;

// Downloads the offer's package next to the executable, verifies its signature with the
// configured key and renames it over the executable. Empty on success (100 % has been
// reported then); else the reason, and the executable is untouched and no temporary
// file is left.
std::string install(const UpdateConfig& config, const UpdateOffer& offer, const ProgressCallback& progress);

}  // namespace veldo::host
