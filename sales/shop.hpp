#pragma once
// The shop's name, phone and invoice footer (`veldo:shop`, global, not per workspace),
// printed on every invoice and receipt.
#include <optional>
#include <string>

#include "core/shell/tour.hpp"

namespace veldo::store {
class Batch;
class Store;
}  // namespace veldo::store

namespace veldo::sales {

using Shop = shell::ShopRecord;

// The stored record (shell::readShop: a damaged record reads empty).
Shop loadShop(store::Store& store);

// What a save gives: each field present replaces the stored one, trimmed (the phone's
// digits as ASCII); absent ones are kept.
struct ShopChange {
  std::optional<std::string> name, phone, footer;
};
Shop changedShop(Shop shop, const ShopChange& change);

// Writes the shop into the batch; the record's other fields are kept, and `footer` is
// written only when the shop has one.
void saveShop(store::Batch& batch, store::Store& store, const Shop& shop);

// The trimmed footer, or shop.footerDefault when it is empty or was never saved.
std::string invoiceFooter(const Shop& shop);

}  // namespace veldo::sales
