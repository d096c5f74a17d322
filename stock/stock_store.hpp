#pragma once
// Stock movements in the store: the records one movement reads, the invoice counters
// and numbers of a workspace, deletion, and moves between workspaces.
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"
#include "stock/product.hpp"
#include "stock/stock_rules.hpp"

namespace veldo::store {
class Batch;
class Store;
}  // namespace veldo::store

namespace veldo::stock {

// The invoice numbering of one workspace. Counters are the keys `invoiceseq:<year>`,
// staged into the batch. Whether a number is taken is asked of the store's invoice index
// over the workspace's transactions and service sales, and of the records the batch
// stages; the priced sales of a year are counted through the day index.
class StoreInvoiceBook : public InvoiceBook {
 public:
  StoreInvoiceBook(store::Store& store, store::Batch& batch, std::string workspaceId);
  Json counter(std::string_view year) override;
  void setCounter(std::string_view year, std::int64_t value) override;
  std::int64_t pricedSalesOfYear(std::string_view year) override;
  bool taken(std::string_view invoiceNo) override;

 private:
  store::Store& store_;
  store::Batch& batch_;
  std::string workspace_;
};

// The product records with these ids (those that exist), read one by one.
ProductTable loadProducts(store::Store& store, std::string_view workspaceId, const std::vector<std::string>& ids);
// A product and, for a menu item, its ingredients.
ProductTable loadMovementProducts(store::Store& store, std::string_view workspaceId, std::string_view productId,
                                  const JsonObject* record = nullptr);

// The account with this id (empty list when there is none) and the person with this
// trimmed name; when that person is new the whole list is read, so that it gets the
// next customer number.
JsonArray loadAccount(store::Store& store, std::string_view workspaceId, std::string_view accountId);
JsonArray loadPersonFor(store::Store& store, std::string_view workspaceId, std::string_view name);
// The account a movement uses: the one named, else the first (accountId is set to it);
// an empty store gets the default cashbox, saved as every read of the accounts saves it
// and staged into the batch only when that write failed.
JsonArray loadAccountOrFirst(store::Store& store, store::Batch& batch, std::string_view workspaceId,
                             std::string& accountId);

// Stages the records of a movement result: products, the transaction (a new one at the
// front), the account and the person named.
void stageMovement(store::Batch& batch, std::string_view workspaceId, const StockResult& result, bool isNew,
                   std::string_view accountId, std::string_view person);

// The record leaves the list with a tombstone and a copy for the deletion archive;
// stock, accounts and persons stay as they are. False when it is absent.
bool deleteTransaction(store::Batch& batch, store::Store& store, std::string_view workspaceId, std::string_view id);

struct MoveLine {
  std::string productId;
  double qty = 0;
};
// Moves stock from one workspace to another in one batch: every line is checked before
// anything is staged; a product missing in the target (by productKey) is created there
// with its photo. Returns the error text, empty on success.
std::string moveStock(store::Store& store, std::string_view sourceId, std::string_view sourceName,
                      std::string_view targetId, std::string_view targetName, const std::vector<MoveLine>& lines,
                      std::string_view jalaliDate);

}  // namespace veldo::stock
