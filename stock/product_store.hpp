#pragma once
// The products of a workspace in the store: reading the catalog, and staging the
// removal of a product with everything that goes with it.
#include <string_view>

#include "stock/product.hpp"

namespace veldo::store {
class Batch;
class Store;
}  // namespace veldo::store

namespace veldo::stock {

// The records of a products store, parsed one by one into one shared arena (much faster
// than a parse of the whole list): the table keeps them, and a copy of a record handed
// out keeps the arena alive as long as the copy lives.
ProductTable loadProductTable(store::Store& store, std::string_view key);

// Stages the deletion planned by planProductDeletion: the product and each of its
// transactions leave their stores with a tombstone, a copy of each goes to the team's
// deletion archive (queueDeletion), and the product's photo goes too.
void deleteProduct(store::Batch& batch, store::Store& store, std::string_view workspaceId, const ProductDeletion& plan);

}  // namespace veldo::stock
