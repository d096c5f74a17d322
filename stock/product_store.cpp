#include "stock/product_store.hpp"

#include <boost/json/monotonic_resource.hpp>

#include <string>
#include <vector>

#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/tombstones.hpp"
#include "stock/product_photos.hpp"

namespace veldo::stock {

ProductTable loadProductTable(store::Store& store, std::string_view key) {
  auto arena = boost::json::make_shared_resource<boost::json::monotonic_resource>();
  JsonArray records(arena);
  records.reserve(store.recordCount(key));
  store.forEachRecordText(key, [&](std::string_view, std::string_view text) {
    boost::system::error_code ec;
    Json value = boost::json::parse(text, ec, arena);
    if (!ec) records.push_back(std::move(value));
    return true;
  });
  return ProductTable(std::move(records));
}

void deleteProduct(store::Batch& batch, store::Store& store, std::string_view workspaceId,
                   const ProductDeletion& plan) {
  if (!plan.ok) return;
  std::string id(jsonString(plan.product, "id"));
  batch.remove(store::workspaceKey(workspaceId, "products"), id);
  store::addTombstone(batch, workspaceId, "products", id, batch.time());
  store::queueDeletion(batch, workspaceId, "products", id, plan.product);
  std::string transactionsKey = store::workspaceKey(workspaceId, "transactions");
  std::vector<std::string> transactionIds;
  for (const auto& t : plan.transactions) {
    transactionIds.emplace_back(jsonString(t, "id"));
    batch.remove(transactionsKey, transactionIds.back());
    store::queueDeletion(batch, workspaceId, "transactions", transactionIds.back(), t);
  }
  store::addTombstones(batch, workspaceId, "transactions", transactionIds, batch.time());
  deletePhoto(batch, store, workspaceId, id);
}

}  // namespace veldo::stock
