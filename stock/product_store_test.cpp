/*
 * Checks that the catalog index kept for a store stays equal to one built afresh from the stored
 * records while those records change underneath it. The fixture seeds six products; the tests
 * change them through batches, whole-list writes and undo, then compare the kept index with a new
 * build over several queries, both languages and three sort orders. A build counter tells whether
 * the index was patched in place or made again. The tests open by reading the index, because only
 * an index that already exists can be patched.
 */
#include "stock/product_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/undo/undo_api.hpp"
#include "stock/product_search.hpp"

namespace veldo::stock {
namespace {

class ProductCatalog : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    undo::registerUndoApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    JsonArray list;
    // Two products are called Tea, and the stocks (i * 7) % 4 come out as 0, 3, 2, 1, 0, 3, so the
    // name order and both stock orders have ties from the start.
    const char* names[] = {"Tea", "Rice", "Coffee", "Sugar", "Salt", "Tea"};
    for (int i = 0; i < 6; ++i)
      list.emplace_back(JsonObject{{"id", "p" + std::to_string(i)},
                                   {"name", names[i]},
                                   {"unit", "kg"},
                                   {"seller", i % 2 ? "Golestan" : "Mahram"},
                                   {"type", "Food"},
                                   {"stock", (i * 7) % 4},
                                   {"barcode", "62600" + std::to_string(i)}});
    ASSERT_TRUE(store().writeJson(key_, list));
  }
  void TearDown() override {
    // The context was made from the base fixture's store, so it is dropped before the base tears
    // that store down.
    ctx_.reset();
    StoreTest::TearDown();
  }

  // The kept catalog, with every order it lists in computed, so that each change has to
  // keep them.
  std::shared_ptr<const ProductIndex> kept() {
    auto index = productCatalog(store(), key_);
    for (auto lang : {i18n::Lang::fa, i18n::Lang::en})
      for (auto sort : {ProductSort::name, ProductSort::stockAsc, ProductSort::stockDesc}) index->list("", sort, lang);
    return index;
  }
  static std::vector<std::string> ids(const ProductIndex& index, std::string_view q, ProductSort sort,
                                      i18n::Lang lang) {
    std::vector<std::string> out;
    for (auto i : index.list(q, sort, lang)) out.push_back(index.table().product(i).id);
    return out;
  }
  // The kept catalog lists and holds exactly what a build from the records gives.
  void expectAsBuilt() {
    auto index = kept();
    ProductIndex built(loadProductTable(store(), key_));
    // The sizes are asserted first because the loop below reads both tables by the same position.
    // A failed assertion ends only this helper, not the test that called it.
    ASSERT_EQ(index->size(), built.size());
    for (std::size_t i = 0; i < built.size(); ++i)
      EXPECT_EQ(toJsonText(index->table().record(i)), toJsonText(built.table().record(i)));
    // The queries cover no filter, a name, a supplier, one barcode (p3 holds 626003) and a word
    // that matches nothing until p0 is renamed to Green tea.
    for (std::string_view q : {"", "tea", "golestan", "626003", "green"})
      for (auto lang : {i18n::Lang::fa, i18n::Lang::en})
        for (auto sort : {ProductSort::name, ProductSort::stockAsc, ProductSort::stockDesc})
          EXPECT_EQ(ids(*index, q, sort, lang), ids(built, q, sort, lang)) << q << " " << static_cast<int>(sort);
  }
  // Rewrites one field of a stored record as an undo step of its own. The step is pushed ahead of
  // the commit it has to take back, so each call adds exactly one undo.
  void putChanged(std::string_view id, std::string_view field, Json value) {
    auto record = store().getRecord(key_, id);
    ASSERT_TRUE(record);
    (*record)[field] = value;
    undo::pushUndo(*ctx_, "edit");
    store::Batch batch(store());
    batch.put(key_, std::move(*record));
    ASSERT_TRUE(batch.commit());
  }
  std::uint64_t builds() { return productCatalogBuilds(store(), key_); }

  std::string key_ = store::workspaceKey("main", "products");
  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(ProductCatalog, FollowsEachChangeOfARecordWithoutABuild) {
  auto first = kept();
  EXPECT_EQ(builds(), 1u);

  // A sale rewrites the product with its new stock: the same index, the stock patched.
  putChanged("p2", "stock", Json(9));
  auto afterSale = kept();
  // An equal address proves a patch: first still owns the old index, so a newly built one could
  // not have been given the same address.
  EXPECT_EQ(afterSale.get(), first.get());
  EXPECT_EQ(afterSale->table().find("p2")->stock, 9);
  expectAsBuilt();

  // A rename is found by its new name only, and sorts by it.
  putChanged("p0", "name", Json("Green tea"));
  EXPECT_EQ(ids(*kept(), "green", ProductSort::name, i18n::Lang::en), std::vector<std::string>{"p0"});
  expectAsBuilt();
  putChanged("p3", "barcode", Json("999"));
  expectAsBuilt();

  // A deletion, a new product at the end, and their undos.
  undo::pushUndo(*ctx_, "delete");
  store::Batch removal(store());
  removal.remove(key_, "p1");
  ASSERT_TRUE(removal.commit());
  EXPECT_FALSE(kept()->table().find("p1"));
  expectAsBuilt();
  undo::pushUndo(*ctx_, "add");
  store::Batch added(store());
  added.put(key_, JsonObject{{"id", "p9"}, {"name", "Tea"}, {"unit", "kg"}, {"type", "Food"}, {"stock", 1}},
            store::Place::Back);
  ASSERT_TRUE(added.commit());
  expectAsBuilt();
  EXPECT_EQ(builds(), 1u);
  // Five undo steps were pushed above: stock, rename, barcode, deletion and addition. Five undos
  // therefore lead back to the seeded records, which the two checks after the loop sample.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(registry_.call(*ctx_, "undo.run", JsonObject{}).as_object().at("ok").as_bool());
    expectAsBuilt();
  }
  EXPECT_TRUE(kept()->table().find("p1"));
  EXPECT_EQ(kept()->table().find("p0")->name, "Tea");
  // The loop below is measured from the count after the undos, not from the first build.
  std::uint64_t built = builds();

  // Stocks and names moving up, down and onto ties, in every order at once.
  const char* names[] = {"Salt", "Tea", "Apple", "Zest"};
  // (k * 5) % 6 visits p0, p5, p4, p3, p2, p1 in turn, and (k * 7) % 5 - 1 gives stocks from -1 to
  // 3. At k = 5, for example, p1 is renamed Tea and ties with p0 and p5.
  for (int k = 0; k < 24; ++k) {
    std::string id = "p" + std::to_string((k * 5) % 6);
    if (k % 3 == 2)
      putChanged(id, "name", Json(names[k % 4]));
    else
      putChanged(id, "stock", Json((k * 7) % 5 - 1));
    expectAsBuilt();
  }
  EXPECT_EQ(builds(), built);
}

TEST_F(ProductCatalog, AWholeListWriteAnImportOrARestoreBuildsAgain) {
  kept();
  // An import of many products at once.
  store::Batch imported(store());
  // All 300 puts go into one commit, which is expected to cost a single build.
  for (int i = 0; i < 300; ++i)
    imported.put(key_, JsonObject{{"id", "i" + std::to_string(i)}, {"name", "Item " + std::to_string(i)}},
                 store::Place::Back);
  ASSERT_TRUE(imported.commit());
  expectAsBuilt();
  EXPECT_EQ(builds(), 2u);

  // The same records in another order, one fewer.
  JsonArray list = store().readList(key_);
  list.erase(list.begin());
  std::reverse(list.begin(), list.end());
  ASSERT_TRUE(store().writeJson(key_, list));
  expectAsBuilt();
  EXPECT_EQ(builds(), 3u);

  // The texts are exported before the key is removed, so the import brings back the 305 records.
  // Removal and import cost one build each, and an absent key reads as an empty catalog.
  auto texts = store().exportTexts();
  ASSERT_TRUE(store().removeKey(key_));
  EXPECT_EQ(kept()->size(), 0u);
  EXPECT_EQ(builds(), 4u);
  ASSERT_TRUE(store().importTexts(texts, "veldo:"));
  expectAsBuilt();
  EXPECT_EQ(builds(), 5u);
}

TEST_F(ProductCatalog, EachStoreHasItsOwn) {
  kept();
  // The second store has its own file but is asked for the same key, so a catalog shared by key
  // alone would show six products here.
  auto other = store::Store::open(dir_ + "/other.db");
  ASSERT_TRUE(other);
  EXPECT_EQ(productCatalog(*other, key_)->size(), 0u);
  EXPECT_EQ(kept()->size(), 6u);
}

}  // namespace
}  // namespace veldo::stock
