#pragma once
// The products of a workspace in the store: reading the catalog, and staging the
// removal of a product with everything that goes with it.
#include <cstdint>
#include <memory>
#include <string_view>

#include "stock/product.hpp"
#include "stock/product_search.hpp"

namespace veldo::store {
class Batch;
class Store;
}  // namespace veldo::store

namespace veldo::stock {

// The records of a products store, parsed one by one into one shared arena (much faster
// than a parse of the whole list): the table keeps them, and a copy of a record handed
// out keeps the arena alive as long as the copy lives.
ProductTable loadProductTable(store::Store& store, std::string_view key);

// The catalog of a products store as the products and inventory pages list it, kept by
// the store (Store::derived) for as long as it lives. It is built once; after that each
// read takes in the records committed since the last one (a sale's new stock, an edit, a
// deletion, an undo of either) without a rebuild, and only a write of the whole list, a
// restore, an import or a change of many records builds it again. Photos that older
// records kept on the product move to their own store before each build.
//
// The index handed out stays valid while it is held; the next read may change it in
// place (the core thread only).
std::shared_ptr<const ProductIndex> productCatalog(store::Store& store, std::string_view key);
// How many times that catalog has been built whole since the store was opened.
std::uint64_t productCatalogBuilds(store::Store& store, std::string_view key);

// The transactions of a workspace that name this product (productId), in list order:
// found through the store's product index, without reading the other records.
JsonArray productTransactions(store::Store& store, std::string_view workspaceId, std::string_view productId);

// Stages the deletion planned by planProductDeletion: the product and each of its
// transactions leave their stores with a tombstone, a copy of each goes to the team's
// deletion archive (queueDeletion), and the product's photo goes too.
void deleteProduct(store::Batch& batch, store::Store& store, std::string_view workspaceId, const ProductDeletion& plan);

}  // namespace veldo::stock
