/*
 * Remembers the offer found by the latest check so that a later install can act on it, behind the
 * desktop's updater interface. check() has to succeed first, since install() refuses while no
 * offer is stored. The mutex guards only the stored offer, so network work runs without holding
 * it.
 */
#include "host/self_update.hpp"

#include <mutex>

namespace veldo::host {
namespace {

class FeedUpdater : public SelfUpdater {
 public:
  explicit FeedUpdater(UpdateConfig config) : config_(std::move(config)) {}

  std::optional<std::string> check(std::string* why) override {
    UpdateCheck found = host::check(config_);
    std::lock_guard lock(mu_);
    // Overwrites the earlier result either way: a check that finds nothing also withdraws an older
    // offer.
    offer_ = found.offer;
    if (!offer_) {
      if (why) *why = found.reason;
      return std::nullopt;
    }
    return offer_->version;
  }

  bool install(const std::function<void(int)>& progress, std::string* why) override {
    std::optional<UpdateOffer> offer;
    {
      std::lock_guard lock(mu_);
      // Copied out so that a check on another thread can replace offer_ while this download is
      // still running.
      offer = offer_;
    }
    if (!offer) {
      if (why) *why = "no update was found";
      return false;
    }
    std::string failure = host::install(config_, *offer, progress);
    if (!failure.empty() && why) *why = failure;
    return failure.empty();
  }

 private:
  const UpdateConfig config_;
  std::mutex mu_;
  std::optional<UpdateOffer> offer_;  // what the last check found
};

}  // namespace

std::unique_ptr<SelfUpdater> makeSelfUpdater(UpdateConfig config) {
  if (config.feedUrl.empty() || config.publicKey.empty() || config.executablePath.empty()) return nullptr;
  return std::make_unique<FeedUpdater>(std::move(config));
}

std::unique_ptr<SelfUpdater> makeSelfUpdater(const std::string& executablePath) {
  return makeSelfUpdater(buildUpdateConfig(executablePath));
}

}  // namespace veldo::host
