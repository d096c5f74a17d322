#pragma once
// The guided tour's record keeping: the shop name it offers to set, and the mark that
// it ended (`veldo:ui:onboarded`).
#include <optional>
#include <string>
#include <string_view>

namespace veldo::store {
class Store;
}

namespace veldo::shell {

inline constexpr std::string_view kShopKey = "veldo:shop";

// The shop record `veldo:shop` (global, not per workspace), the one reader of it: a value
// that is not an object reads as empty name and phone, a field that is not a text as
// empty; `footer` is present only when it is stored as a text.
struct ShopRecord {
  std::string name, phone;
  std::optional<std::string> footer;
};
ShopRecord readShop(store::Store& store);

// The shop's name from `veldo:shop` (readShop).
std::string shopName(store::Store& store);

// Ends the tour: stores the trimmed name in the shop record when it is non-empty and
// differs from the stored one (the record's other fields are kept), and marks the tour
// done; both in one write. False when the write failed (nothing changed).
bool finishTour(store::Store& store, std::string_view name);

// Removes the mark so the tour shows again on the next start.
bool restartTour(store::Store& store);

}  // namespace veldo::shell
