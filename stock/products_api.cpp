/*
 * Serves the products.* calls of the page. Each handler first asks for a refusal, then works on
 * the store's shared catalog index; a listing holds positions in that index and is used with the
 * same index. A change is worked out and checked first, then an undo step is pushed, and
 * everything that belongs to it goes into one batch that is committed at the end. Import spreads
 * its checking over several calls and keeps its state with the store between them.
 */
#include "stock/products_api.hpp"

#include <algorithm>
#include <functional>
#include <memory>

#include "core/api/list_window.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/locks/access.hpp"
#include "core/store/base64.hpp"
#include "core/store/clock.hpp"
#include "core/store/derived.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_api.hpp"
#include "sales/csv.hpp"
#include "sales/file_name.hpp"
#include "stock/product.hpp"
#include "stock/product_csv.hpp"
#include "stock/product_lists.hpp"
#include "stock/product_photos.hpp"
#include "stock/product_search.hpp"
#include "stock/product_store.hpp"
#include "stock/product_view.hpp"

namespace veldo::stock {

namespace {

constexpr std::string_view kSection = "products";
// The limit handed to the Base64 decoder for an uploaded file, 32 MiB.
constexpr std::size_t kMaxImportBytes = 32 * 1024 * 1024;
constexpr std::size_t kIngredientChoices = 50;

// --- The catalog as the page lists it ------------------------------------------------

std::string productsKey(api::Context& ctx) { return store::storeKey(ctx.store, "products"); }

// The store's one catalog, which the inventory page lists too.
std::shared_ptr<const ProductIndex> catalog(api::Context& ctx) { return productCatalog(ctx.store, productsKey(ctx)); }

// --- Refusals --------------------------------------------------------------------------

std::optional<Json> refuseRead(api::Context& ctx) { return locks::refuseSection(ctx, kSection); }

// The first refusal wins: viewers, then sellers, then anyone kept out of the section. Every
// handler that writes begins with this, and so do the reads that only serve editing.
std::optional<Json> refuseChange(api::Context& ctx) {
  if (auto r = locks::refuseViewer(ctx)) return r;
  if (auto r = locks::refuseSeller(ctx)) return r;
  return locks::refuseSection(ctx, kSection);
}

// For reads that reveal costs: sellers are refused, but unlike refuseChange this does not turn
// viewers away.
std::optional<Json> refuseSellerRead(api::Context& ctx) {
  if (auto r = locks::refuseSeller(ctx)) return r;
  return refuseRead(ctx);
}

// --- Small readers ---------------------------------------------------------------------

std::vector<std::uint32_t> listed(const ProductIndex& index, const JsonObject& body) {
  // The result holds positions in this index's table, not ids, so it must not be used with an
  // index fetched later.
  return index.list(jsonString(body, "q"), productSortOf(jsonString(body, "sort")), i18n::currentLang());
}

// The photo of a change: absent (keep), empty (remove) or a value that must be acceptable.
struct PhotoField {
  bool given = false;
  std::string value;
  std::string_view error;  // the catalog key of the refusal; empty when the field is fine
  // True means no error, which includes a body without a photo. Callers therefore look at given as
  // well before they write.
  explicit operator bool() const { return error.empty(); }
};

PhotoField photoField(const JsonObject& body) {
  PhotoField out;
  auto it = body.find("photo");
  // A null photo counts as absent, so it keeps the stored one; only an empty text asks for
  // removal.
  if (it == body.end() || it->value().is_null()) return out;
  if (!it->value().is_string()) {
    out.error = "products.invalidPhoto";
    return out;
  }
  out.given = true;
  out.value = std::string(it->value().get_string());
  // An empty value means removal and is not an image, so it skips the photo check.
  if (out.value.empty()) return out;
  PhotoCheck check = checkPhoto(out.value);
  if (check == PhotoCheck::tooComplex) out.error = "products.photoTooComplex";
  if (check == PhotoCheck::invalid) out.error = "products.invalidPhoto";
  return out;
}

// Commits and only then answers with the prepared reply, so a success message is never sent for a
// batch that failed.
Json written(store::Batch& batch, JsonObject reply) {
  if (!batch.commit()) return api::fail(i18n::t("errors.generic"));
  return api::ok(std::move(reply));
}

// --- Reads -----------------------------------------------------------------------------

Json viewOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  auto index = catalog(ctx);
  auto positions = listed(*index, body);
  // The window is laid over the matching products, not over the whole catalog.
  api::ListWindow w = api::readWindow(body, positions.size());
  bool seller = locks::isSeller(ctx.store);
  std::string wid = store::currentWorkspace(ctx.store);
  JsonArray rows;
  // Rows are built, and photos read, for the window only, so the cost of a call follows the window
  // and not the size of the catalog.
  for (std::size_t i = w.offset; i < w.end(); ++i) {
    const Product& p = index->table().product(positions[i]);
    rows.emplace_back(productRow(p, index->table(), seller, readPhoto(ctx.store, wid, p.id)));
  }
  // total counts the whole catalog and countText the matches: with 300 products and 12 matches
  // they show 300 and 12.
  JsonObject reply{
      {"total", static_cast<std::int64_t>(index->size())},
      {"countText", i18n::formatNumber(static_cast<double>(positions.size()))},
      {"rows", std::move(rows)},
      {"seller", seller},
      {"viewer", locks::isViewer(ctx.store)},
  };
  api::putWindow(reply, w);
  return api::ok(std::move(reply));
}

Json listsOp(api::Context& ctx, const JsonObject&) {
  if (auto r = refuseRead(ctx)) return *r;
  ProductLists lists = readLists(ctx.store.readJson(store::storeKey(ctx.store, "lists")));
  lists.units = shownUnits(lists);  // suggestions only: the stored list keeps its texts
  JsonObject reply = toJson(lists);
  reply["currencySuffix"] = i18n::currencySuffix();
  return api::ok(std::move(reply));
}

Json photoOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  auto photo = readPhoto(ctx.store, store::currentWorkspace(ctx.store), jsonString(body, "id"));
  return api::ok(JsonObject{{"photo", photo ? Json(*photo) : Json(nullptr)}});
}

Json labelOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  auto index = catalog(ctx);
  const Product* p = index->table().find(jsonString(body, "id"));
  if (!p) return api::fail(i18n::t("errors.notFoundProduct"));
  return api::ok(JsonObject{{"label", shelfLabel(*p)}});
}

Json labelsOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  auto index = catalog(ctx);
  JsonArray labels;
  for (std::uint32_t i : listed(*index, body)) labels.emplace_back(shelfLabel(index->table().product(i)));
  return api::ok(JsonObject{{"labels", std::move(labels)}});
}

Json exportOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseSellerRead(ctx)) return *r;
  auto index = catalog(ctx);
  // These pointers lead into the table owned by index, which therefore has to stay alive until the
  // CSV text is made.
  std::vector<const Product*> products;
  for (std::uint32_t i : listed(*index, body)) products.push_back(&index->table().product(i));
  return api::ok(JsonObject{{"fileName", sales::safeFileName(kProductsCsvName, ".csv")},
                            {"text", exportProductsCsv(products)},
                            {"message", i18n::t("products.exportCsv")}});
}

Json getOp(api::Context& ctx, const JsonObject& body) {
  // The form values include the buy price, so this read takes the same refusals as a change.
  if (auto r = refuseChange(ctx)) return *r;
  auto index = catalog(ctx);
  std::string_view id = jsonString(body, "id");
  const JsonObject* record = index->table().findRecord(id);
  if (!record) return api::fail(i18n::t("errors.notFoundProduct"));
  auto photo = readPhoto(ctx.store, store::currentWorkspace(ctx.store), id);
  return api::ok(
      JsonObject{{"product", formValues(*record, index->table())}, {"photo", photo ? Json(*photo) : Json(nullptr)}});
}

Json ingredientsOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  auto index = catalog(ctx);
  std::string_view exclude = jsonString(body, "exclude");
  JsonArray items;
  for (std::uint32_t i : index->list(jsonString(body, "q"), ProductSort::name, i18n::currentLang())) {
    const Product& p = index->table().product(i);
    // Recipes are one level deep, so menu items are not offered, nor is the product being edited,
    // which the page names in exclude.
    if (p.saleType == SaleType::recipe || p.id == exclude) continue;
    items.emplace_back(ingredientChoice(p));
    // The limit counts the items offered, after the skips above, so skipped products don't shorten
    // the list.
    if (items.size() == kIngredientChoices) break;
  }
  return api::ok(JsonObject{{"items", std::move(items)}});
}

// The unit cost of the recipe being typed (ingredients with a buy price only) and, when
// a sale price is set, the margin. Costs are for the owner's eyes: sellers are refused.
Json recipePreviewOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  auto index = catalog(ctx);
  auto it = body.find("recipe");
  // A body without a recipe is read as null, not as an error.
  RecipeCost cost = recipeCost(readRecipeLines(it == body.end() ? Json() : it->value()), index->table());
  auto sell = body.find("sellPrice");
  double price = i18n::round2(numberOfInput(sell == body.end() ? nullptr : &sell->value()));
  JsonObject reply{{"cost", cost.cost}, {"costText", cost.cost > 0 ? i18n::formatMoney(cost.cost) : ""}};
  // The margin needs both a cost and a price: a price of 80 with a cost of 52.5 leaves 27.5.
  // Without either one the text is empty. A price below the cost still gives a text, with a
  // negative amount.
  reply["marginText"] = cost.cost > 0 && price > 0 ? i18n::formatMoney(i18n::round2(price - cost.cost)) : "";
  return api::ok(std::move(reply));
}

// --- Changes ---------------------------------------------------------------------------

void rememberFromForm(api::Context& ctx, store::Batch& batch, const ProductInput& input) {
  // Adds new units, suppliers and types of a saved form to the stored suggestions. It writes
  // through the caller's batch, so they are saved together with the product, and an unchanged list
  // is not written.
  std::string key = store::storeKey(ctx.store, "lists");
  ProductLists lists = readLists(ctx.store.readJson(key));
  if (rememberListValues(lists, input.unit, input.seller, input.type)) batch.writeJson(key, toJson(lists));
}

Json createOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  auto photo = photoField(body);
  if (!photo) return api::fail(i18n::t(photo.error));
  auto index = catalog(ctx);
  ProductInput input = parseProductForm(body);
  // The batch is opened before the record is made, because the record's timestamps are taken from
  // the batch's own time.
  store::Batch batch(ctx.store);
  ProductChange change = createProduct(index->table(), input, batch.time());
  if (!change.ok) return api::fail(change.error);
  // The id is copied out now because the record is moved into the batch below, while the photo and
  // the reply still need it.
  std::string id(jsonString(change.record, "id"));
  // The undo step comes after the last check, so a refused form leaves no step that undoes
  // nothing, and before the commit that it has to take back.
  undo::pushUndo(ctx, i18n::t("undoOps.productAdd"));
  batch.put(productsKey(ctx), std::move(change.record), store::Place::Back);
  // A new product has no photo to remove, so an empty value is ignored here, unlike in updateOp.
  if (photo.given && !photo.value.empty())
    writePhoto(batch, ctx.store, store::currentWorkspace(ctx.store), id, photo.value);
  rememberFromForm(ctx, batch, input);
  return written(batch, JsonObject{{"id", id}, {"message", i18n::t("products.created")}});
}

Json updateOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  auto photo = photoField(body);
  if (!photo) return api::fail(i18n::t(photo.error));
  auto index = catalog(ctx);
  std::string_view id = jsonString(body, "id");
  ProductInput input = parseProductForm(body);
  // The checks run against the whole table, since a name or barcode may clash with another
  // product. A refusal returns before any undo step or batch exists.
  ProductChange change = updateProduct(index->table(), id, input);
  if (!change.ok) return api::fail(change.error);
  undo::pushUndo(ctx, i18n::t("undoOps.productEdit"));
  store::Batch batch(ctx.store);
  batch.put(productsKey(ctx), std::move(change.record));
  // An empty value is passed on as well, which removes the stored photo; an absent field leaves
  // the photo alone.
  if (photo.given) writePhoto(batch, ctx.store, store::currentWorkspace(ctx.store), id, photo.value);
  rememberFromForm(ctx, batch, input);
  return written(batch, JsonObject{{"message", i18n::t("products.updated")}});
}

Json setPhotoOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  auto photo = photoField(body);
  if (!photo) return api::fail(i18n::t(photo.error));
  // Elsewhere an absent photo means keep it, but here the photo is the whole request, so its
  // absence is refused.
  if (!photo.given) return api::fail(i18n::t("products.invalidPhoto"));
  auto index = catalog(ctx);
  std::string_view id = jsonString(body, "id");
  // The photo is written apart from the product record, so without this check one could be stored
  // for an id that has no product.
  if (!index->table().find(id)) return api::fail(i18n::t("errors.notFoundProduct"));
  undo::pushUndo(ctx, i18n::t("undoOps.productEdit"));
  store::Batch batch(ctx.store);
  writePhoto(batch, ctx.store, store::currentWorkspace(ctx.store), id, photo.value);
  return written(batch,
                 JsonObject{{"message", i18n::t(photo.value.empty() ? "products.photoRemoved" : "products.photoSet")}});
}

// The product with its transactions, their tombstones, archive copies and the photo.
Json deleteOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  auto index = catalog(ctx);
  std::string_view id = jsonString(body, "id");
  // The plan gathers the product and its transactions before anything is written; an unknown id
  // yields a plan that is not ok, and nothing is touched.
  ProductDeletion plan =
      planProductDeletion(index->table(), productTransactions(ctx.store, store::currentWorkspace(ctx.store), id), id);
  if (!plan.ok) return api::fail(i18n::t("errors.notFoundProduct"));
  std::string message = "«" + std::string(jsonString(plan.product, "name")) + "» — " + i18n::t("products.deleted");
  // Product, transactions and photo go in one batch behind one undo step, so a single undo covers
  // the whole deletion.
  undo::pushUndo(ctx, i18n::t("undoOps.productDelete"));
  store::Batch batch(ctx.store);
  deleteProduct(batch, ctx.store, store::currentWorkspace(ctx.store), plan);
  return written(batch, JsonObject{{"message", message}});
}

// --- Import ----------------------------------------------------------------------------
//
// A file is checked a chunk of rows per call, so that a large one never holds the core
// thread from start to end: products.import checks the first chunk and, while rows
// remain, answers with the job's progress; the page then calls products.importStep until
// the reply says finished. Only the call that checks the last row writes, every new
// product in one batch (one undo step). When the products or the lists change between
// two calls, the check starts over on what is stored then, so that nothing is added
// twice. One import at a time: a new one replaces an unfinished one.
constexpr std::size_t kImportChunkRows = 5000;

// State of one import between calls. The two versions record which products and lists the checking
// was started on; importChunk compares them with the store before each chunk.
struct ImportJob {
  std::string id;
  std::weak_ptr<undo::UndoStack> owner;  // the running program's context that started it
  std::string productsKey, listsKey;
  std::uint64_t productsVersion = 0, listsVersion = 0;
  std::vector<std::vector<std::string>> rows;
  std::shared_ptr<const ProductIndex> index;
  // Built from rows and the table of index, and declared after both: members are destroyed in
  // reverse order, so the importer goes before the data it was given.
  std::unique_ptr<ProductsImporter> importer;
};

// The import under way, held by the store it imports into: it ends with the store, and
// another store never sees it.
struct RunningImport : store::DerivedValue {
  std::unique_ptr<ImportJob> job;
};

// Returns a reference to the holder itself, created empty on first use, so that callers can
// replace the job or end it with reset.
std::unique_ptr<ImportJob>& currentImport(api::Context& ctx) {
  return ctx.store.derived()
      .get<RunningImport>("products.import", [] { return std::make_unique<RunningImport>(); })
      .job;
}

// The checking from the first row, on the products and lists stored now.
void startChecking(api::Context& ctx, ImportJob& job) {
  // The old importer was built on the old index's table, so it is dropped before that index is
  // replaced.
  job.importer.reset();
  job.index = catalog(ctx);
  // From here on, a change to either key makes importChunk start over. Rows already checked are
  // checked again, since one of them may meanwhile have become a duplicate.
  job.productsVersion = ctx.store.keyVersion(job.productsKey);
  job.listsVersion = ctx.store.keyVersion(job.listsKey);
  job.importer = std::make_unique<ProductsImporter>(job.rows, job.index->table(),
                                                    readLists(ctx.store.readJson(job.listsKey)), clock::nowIso());
}

// One chunk of the job; the write and the final reply when it was the last.
Json importChunk(api::Context& ctx, std::unique_ptr<ImportJob>& held) {
  ImportJob& job = *held;
  if (ctx.store.keyVersion(job.productsKey) != job.productsVersion ||
      ctx.store.keyVersion(job.listsKey) != job.listsVersion)
    startChecking(ctx, job);
  // With 12000 rows to check, the first two calls answer with progress after 5000 and 10000 rows,
  // and the third finishes the rest and writes.
  job.importer->step(kImportChunkRows);
  if (!job.importer->finished()) {
    std::string done = i18n::formatNumber(static_cast<double>(job.importer->done()));
    std::string total = i18n::formatNumber(static_cast<double>(job.importer->total()));
    return api::ok(
        JsonObject{{"finished", false},
                   {"job", job.id},
                   {"done", static_cast<std::int64_t>(job.importer->done())},
                   {"total", static_cast<std::int64_t>(job.importer->total())},
                   {"progressText", i18n::fill(i18n::t("products.importProgress"), {{"d", done}, {"t", total}})}});
  }
  ProductsImport result = job.importer->take();
  // job refers to the object that held owns, so the key is copied before the reset below destroys
  // it; after that line job must not be used.
  std::string listsKey = job.listsKey;
  // The job ends before the write, so a later importStep with this id is answered as gone and the
  // records cannot be added a second time.
  held.reset();
  std::string message =
      i18n::fill(i18n::t("products.importOk"), {{"a", i18n::formatNumber(static_cast<double>(result.added))},
                                                {"s", i18n::formatNumber(static_cast<double>(result.skipped))}});
  JsonObject reply{{"finished", true}, {"added", result.added}, {"skipped", result.skipped}, {"message", message}};
  // With nothing to add, the reply goes out before an undo step is pushed or a batch is opened.
  if (result.added == 0) return api::ok(std::move(reply));
  undo::pushUndo(ctx, i18n::t("undoOps.productAdd"));
  store::Batch batch(ctx.store);
  std::string key = productsKey(ctx);
  for (auto& record : result.records) {
    // The importer was given the time at which checking began, which can be several calls ago, so
    // every record gets the batch's time instead.
    record["createdAt"] = batch.time();  // the time of the write, as a form's save has
    batch.put(key, std::move(record), store::Place::Back);
  }
  // The new list values go into the same batch as the products, so both are saved by one commit.
  if (result.listsChanged) batch.writeJson(listsKey, toJson(result.lists));
  return written(batch, std::move(reply));
}

Json importOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  auto bytes = store::decodeBase64(jsonString(body, "data"), kMaxImportBytes);
  if (!bytes) return api::fail(i18n::t("common.error"));
  auto& held = currentImport(ctx);
  // This replaces an unfinished import. It happens only after the data was decoded, so an upload
  // that cannot be decoded leaves the running import in place.
  held = std::make_unique<ImportJob>();
  held->id = store::newId("imp");
  held->owner = ctx.undo;
  held->productsKey = productsKey(ctx);
  held->listsKey = store::storeKey(ctx.store, "lists");
  held->rows = sales::parseCsv(sales::decodeCsvBytes(*bytes));
  if (held->rows.empty()) {
    // The job made above is dropped again, so an empty file leaves no import that a later step
    // could find. The extra flag lets the page tell this failure from others.
    held.reset();
    Json reply = api::fail(i18n::t("common.empty"));
    reply.as_object()["empty"] = true;
    return reply;
  }
  // This also notes the current versions, so the comparison at the start of importChunk finds no
  // change on the first chunk.
  startChecking(ctx, *held);
  return importChunk(ctx, held);
}

Json importStepOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  auto& held = currentImport(ctx);
  // A step continues only the job it names, from the context that started it, and only while the
  // current products key is the one the import began with. Otherwise the rows could be written
  // under another key. An owner that no longer exists locks to null and so does not match a live
  // context.
  bool ours = held && held->id == jsonString(body, "job") && held->owner.lock() == ctx.undo &&
              held->productsKey == productsKey(ctx);
  if (!ours) return api::fail(i18n::t("products.importGone"));
  return importChunk(ctx, held);
}

}  // namespace

// Binds the call names to the handlers above. A client that starts products.import has to go on
// with products.importStep while the replies say the import is not finished.
void registerProductsApi(api::Registry& registry) {
  registry.add("products.view", viewOp);
  registry.add("products.lists", listsOp);
  registry.add("products.photo", photoOp);
  registry.add("products.label", labelOp);
  registry.add("products.labels", labelsOp);
  registry.add("products.export", exportOp);
  registry.add("products.get", getOp);
  registry.add("products.ingredients", ingredientsOp);
  registry.add("products.recipePreview", recipePreviewOp);
  registry.add("products.create", createOp);
  registry.add("products.update", updateOp);
  registry.add("products.setPhoto", setPhotoOp);
  registry.add("products.delete", deleteOp);
  registry.add("products.import", importOp);
  registry.add("products.importStep", importStepOp);
}

}  // namespace veldo::stock
