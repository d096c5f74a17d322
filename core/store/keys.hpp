#pragma once
// Key layout and record identity: the 36 stores of a workspace, their keys
// `veldo:<workspace id>:<store name>`, `idOf`, `newId` and the device id.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::store {

class Store;

// The stores of a workspace, in the order used wherever all of them are walked.
inline constexpr std::array<std::string_view, 36> kStoreNames = {
    "products",     "photos",     "services",   "service_sales", "memberships", "membership_uses",
    "transactions", "lists",      "accounts",   "persons",       "payments",    "expenses",
    "debts",        "cheques",    "cashcounts", "installments",  "installs",    "orders",
    "consigns",     "stocktakes", "tables",     "tickets",       "shifts",      "wastes",
    "reservations", "waitlist",   "years",      "leads",         "activities",  "stamps",
    "coupons",      "tasks",      "staff",      "staffAdvances", "staffPays",   "yearcloses",
};

bool isStoreName(std::string_view name);
// A JSON array of records: every store except `lists`, `cashcounts` and `years`.
bool isEntityStore(std::string_view name);
// One JSON value per workspace: `lists`, `cashcounts`, `years`.
bool isDocumentStore(std::string_view name);
// The stores that grow without bound (movements, payments, activities…): the store keeps
// them on disk and reads them through SQL, never whole into memory.
bool isGrowingStore(std::string_view name);

// `veldo:<workspace id>:<store name>`.
std::string workspaceKey(std::string_view workspaceId, std::string_view store);
// The key of a store of the current workspace.
std::string storeKey(Store& store, std::string_view storeName);
// The keys of all 36 stores of the current workspace, in store order.
std::vector<std::string> workspaceStoreKeys(Store& store);

// A workspace store key taken apart; nothing for any other key (globals, counters such
// as `veldo:main:invoiceseq:1403`, legacy keys `veldo:products`).
struct StoreKeyParts {
  std::string_view workspaceId;
  std::string_view store;
};
std::optional<StoreKeyParts> parseStoreKey(std::string_view key);
// True for the key of an entity store of some workspace.
bool isEntityKey(std::string_view key);

// A record's identity: persons by `name`, every other record by `id`; empty when that
// field is missing or not a text.
std::string idOf(std::string_view store, const JsonObject& record);

// prefix, "_", the time in ms in base 36, "_", six random base-36 characters.
std::string newId(std::string_view prefix = "id");

// `veldo:device`: a JSON string made with newId("dev") on first request, never changed.
std::string getDeviceId(Store& store);

}  // namespace veldo::store
