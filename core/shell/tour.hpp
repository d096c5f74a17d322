#pragma once
// The guided tour's record keeping: the shop name it offers to set, and the mark that
// it ended (`veldo:ui:onboarded`).
#include <string>
#include <string_view>

namespace veldo::store {
class Store;
}

namespace veldo::shell {

inline constexpr std::string_view kShopKey = "veldo:shop";

// The shop's name from `veldo:shop`; empty when the value is not an object or the name
// is not a text.
std::string shopName(store::Store& store);

// Ends the tour: stores the trimmed name in the shop record when it is non-empty and
// differs from the stored one (the record's other fields are kept), and marks the tour
// done; both in one write. False when the write failed (nothing changed).
bool finishTour(store::Store& store, std::string_view name);

// Removes the mark so the tour shows again on the next start.
bool restartTour(store::Store& store);

}  // namespace veldo::shell
