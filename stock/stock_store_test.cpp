/*
 * Exercises stock movements through the registered stock calls, and moveStock and StoreInvoiceBook
 * directly, against a real test store. The fixture seeds each test with one product of stock 10,
 * one account and one person, and the expected figures follow from those. Checks read the stored
 * records back as well as the replies. Several tests fill the lists with foreign invoice numbers
 * or reopen the store, to show that numbering depends on what is stored and not on what is in
 * memory.
 */
#include "stock/stock_store.hpp"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <set>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/base64.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/store/tombstones.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_api.hpp"
#include "stock/product_photos.hpp"
#include "stock/stock_figures.hpp"
#include "stock/transactions_api.hpp"

namespace veldo::stock {
namespace {

// Encodes a grey 8 by 8 picture with libjpeg and returns it as base64 behind kPhotoPrefix, so the
// photo test works with a real JPEG.
std::string smallJpeg() {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error manager has to be in place before the compressor is created, because the library
  // reports its failures through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = info.image_height = 8;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  // The defaults are derived from the input colour space, so that field must be set first.
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(8, 128);
  // The library advances next_scanline with each row written, which is what ends the loop; the
  // same grey row serves for all eight.
  while (info.next_scanline < 8) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // The buffer and its size are final only after jpeg_finish_compress. The bytes are copied here
  // because destroying the compressor does not release that buffer, and the free below does.
  std::string bytes(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&info);
  free(out);
  return std::string(kPhotoPrefix) + store::encodeBase64(bytes);
}

class StockStore : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    keepStockFigures(store());
    // The tests compare whole message texts in English, so the language must not depend on the
    // environment.
    i18n::setCurrentLang(i18n::Lang::en);
    registerTransactionsApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    store().writeJson(key("products"), JsonArray{JsonObject{{"id", "p1"},
                                                            {"name", "Tea"},
                                                            {"unit", "kg"},
                                                            {"seller", "S"},
                                                            {"type", "T"},
                                                            {"stock", 10},
                                                            {"minStock", 2},
                                                            {"buyPrice", 4},
                                                            {"sellPrice", 6}}});
    store().writeJson(key("accounts"), JsonArray{JsonObject{{"id", "a1"}, {"name", "Cash"}, {"balance", 0}}});
    store().writeJson(key("persons"), JsonArray{JsonObject{{"name", "Reza"}, {"balance", 0}, {"customerNo", 100}}});
  }
  void TearDown() override {
    // The context is built on the store, so it goes before the base class takes the store down.
    ctx_.reset();
    StoreTest::TearDown();
  }
  std::string key(std::string_view name, std::string_view wid = "main") { return store::workspaceKey(wid, name); }
  // The body must be valid JSON and the reply an object; the parse result is dereferenced without
  // a check.
  JsonObject call(std::string_view name, std::string_view body) {
    return registry_.call(*ctx_, name, *parseJsonText(body)).as_object();
  }
  // A record without a stock field gives -1, so it cannot pass for an empty stock of 0. The record
  // itself has to exist.
  double stock(std::string_view id, std::string_view wid = "main") {
    return jsonNumberOr(*store().getRecord(key("products", wid), id), "stock", -1);
  }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(StockStore, PricedSaleWritesItsRecordsAndTheCounter) {
  // Sells the whole stock for 60 with 20 paid, so the account gains 20 and the remaining 40 goes
  // to the person's balance.
  auto reply = call("stock.out", R"({"productId":"p1","qty":10,"jalaliDate":"2024/03/01",
                                    "money":{"amount":60,"cash":20,"accountId":"a1","person":"Reza"}})");
  ASSERT_TRUE(reply.at("ok").as_bool()) << jsonString(reply, "error");
  EXPECT_TRUE(reply.at("emptied").as_bool());
  // The day 2024/03/01 is 1402/12/11 in the Persian calendar, hence the year 1402. The first 12
  // characters are the year, the counter and both dashes; the letters after them are not compared.
  EXPECT_EQ(jsonString(reply, "invoiceNo").substr(0, 12), "1402-000001-");
  EXPECT_EQ(stock("p1"), 0);
  EXPECT_EQ(jsonNumberOr(*store().getRecord(key("accounts"), "a1"), "balance", -1), 20);
  EXPECT_EQ(jsonNumberOr(*store().getRecord(key("persons"), "Reza"), "balance", -1), 40);
  EXPECT_EQ(store().readJson("veldo:main:invoiceseq:1402"), Json(1));
  auto first = store().readList(key("transactions")).at(0).as_object();
  EXPECT_EQ(jsonString(first, "invoiceNo"), jsonString(reply, "invoiceNo"));

  // A number that arrives from another device is never issued again.
  std::string next = "1402-000002-";
  // The counter stands at 1, so the next sale would try 000002. The loops store all 24 times 24 =
  // 576 letter endings of that number, which leaves none free.
  JsonArray txns = store().readList(key("transactions"));
  for (std::string_view l : {"A", "B", "C", "D", "E", "F", "G", "H", "J", "K", "L", "M",
                             "N", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"})
    for (std::string_view m : {"A", "B", "C", "D", "E", "F", "G", "H", "J", "K", "L", "M",
                               "N", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"})
      txns.emplace_back(JsonObject{{"id", "x" + std::string(l) + std::string(m)},
                                   {"kind", "out"},
                                   {"invoiceNo", next + std::string(l) + std::string(m)}});
  store().writeJson(key("transactions"), txns);
  // The first sale emptied the stock, so some must come in before another sale can go through.
  call("stock.in", R"({"productId":"p1","qty":3,"jalaliDate":"2024/03/01"})");
  reply = call("stock.out", R"({"productId":"p1","qty":1,"jalaliDate":"2024/03/01",
                               "money":{"amount":6,"cash":6,"accountId":"a1"}})");
  ASSERT_TRUE(reply.at("ok").as_bool()) << jsonString(reply, "error");
  // With every ending of 000002 held, the numbering has to go on to 000003.
  EXPECT_EQ(jsonString(reply, "invoiceNo").substr(0, 12), "1402-000003-");
}

TEST_F(StockStore, DeleteLeavesStockAndLeavesATombstone) {
  auto reply = call("stock.out", R"({"productId":"p1","qty":4,"jalaliDate":"2024/03/01"})");
  ASSERT_TRUE(reply.at("ok").as_bool());
  std::string id(jsonString(reply, "id"));
  ASSERT_TRUE(call("stock.delete", R"({"id":")" + id + R"("})").at("ok").as_bool());
  // Deleting the record does not give the goods back: 10 - 4 stays 6.
  EXPECT_EQ(stock("p1"), 6);
  EXPECT_EQ(store().recordCount(key("transactions")), 0u);
  EXPECT_TRUE(store::readTombstones(store()).contains(store::tombstoneKey("main", "transactions", id)));
  // The record is already gone, so a second delete of the same id is refused.
  EXPECT_FALSE(call("stock.delete", R"({"id":")" + id + R"("})").at("ok").as_bool());
}

TEST_F(StockStore, MoveCreatesTheProductInTheTargetWithItsPhoto) {
  auto branch = store::createWorkspace(store(), "Branch");
  ASSERT_TRUE(branch);
  std::string photo = smallJpeg();
  {
    // The photo is committed in a batch of its own, so it is in the store before moveStock looks
    // for it.
    store::Batch b(store());
    writePhoto(b, store(), "main", "p1", photo);
    ASSERT_TRUE(b.commit());
  }
  // Refused whole: the quantity is above the source's stock.
  EXPECT_EQ(moveStock(store(), "main", "Main", branch->id, "Branch", {{"p1", 4}, {"p1", 7}}, "2024/03/01"),
            "Insufficient stock. (Stock: 6 kg).");
  // The first line alone would have passed, taking 4 of 10, yet the failure of the second leaves
  // both workspaces untouched. The message names 6, the stock left after the first line.
  EXPECT_EQ(store().recordCount(key("products", branch->id)), 0u);
  EXPECT_EQ(stock("p1"), 10);

  ASSERT_EQ(moveStock(store(), "main", "Main", branch->id, "Branch", {{"p1", 4}}, "2024/03/01"), "");
  EXPECT_EQ(stock("p1"), 6);
  JsonArray moved = store().readList(key("products", branch->id));
  ASSERT_EQ(moved.size(), 1u);
  const JsonObject& made = moved[0].as_object();
  // The target's product gets an id of its own; what ties the two together is the product key.
  EXPECT_NE(jsonString(made, "id"), "p1");
  EXPECT_EQ(jsonString(made, "name"), "Tea");
  EXPECT_EQ(jsonNumberOr(made, "stock", -1), 4);
  EXPECT_EQ(jsonNumberOr(made, "buyPrice", -1), 4);
  EXPECT_EQ(readPhoto(store(), branch->id, jsonString(made, "id")), photo);
  auto in = store().readList(key("transactions", branch->id)).at(0).as_object();
  EXPECT_EQ(jsonString(in, "description"), "Transfer from “Main”");
  auto out = store().readList(key("transactions")).at(0).as_object();
  EXPECT_EQ(jsonString(out, "description"), "Transfer to “Branch”");
  // A move is not a sale, so its outgoing record takes no invoice number.
  EXPECT_FALSE(out.contains("invoiceNo"));

  // A second move finds the product by its key and adds to it.
  ASSERT_EQ(moveStock(store(), "main", "Main", branch->id, "Branch", {{"p1", 1}}, "2024/03/01"), "");
  EXPECT_EQ(store().recordCount(key("products", branch->id)), 1u);
  // The 4 from the first move and the 1 from this one.
  EXPECT_EQ(stock(jsonString(made, "id"), branch->id), 5);
  EXPECT_EQ(moveStock(store(), "main", "Main", "main", "Main", {{"p1", 1}}, "2024/03/01"), i18n::t("errors.duplicate"));

  // Two lines of one product into a workspace without it: made once, with their sum.
  auto third = store::createWorkspace(store(), "Third");
  ASSERT_TRUE(third);
  ASSERT_EQ(moveStock(store(), "main", "Main", third->id, "Third", {{"p1", 1}, {"p1", 2}}, "2024/03/01"), "");
  JsonArray made3 = store().readList(key("products", third->id));
  ASSERT_EQ(made3.size(), 1u);
  EXPECT_EQ(jsonNumberOr(made3[0].as_object(), "stock", -1), 3);
  // Starting at 10, the moves took 4, 1 and then 1 + 2.
  EXPECT_EQ(stock("p1"), 2);
}

// What the numbering reads of the stored records: priced sales of a year in transactions
// ("out" only) and service sales, and the numbers held, staged or kept as a damaged text.
TEST_F(StockStore, TheInvoiceBookReadsStoredAndStagedNumbers) {
  // Only t1 and t3 count for 1402 here. The amount of t3 rounds up to 0.01 and its date is in
  // Persian digits, which the index finds outside the ASCII range. Of the others, t2 rounds to 0,
  // t4 is incoming, t5 has its amount as text, t6 belongs to 1401, and the year of t7 merely
  // begins with 1402.
  ASSERT_TRUE(store().writeJson(key("transactions"), *parseJsonText(R"([
      {"id":"t1","kind":"out","amount":10,"jalaliDate":"1402/01/05","invoiceNo":"1402-000001-AB"},
      {"id":"t2","kind":"out","amount":0.004,"jalaliDate":"1402/02/01"},
      {"id":"t3","kind":"out","amount":0.005,"jalaliDate":"۱۴۰۲/۰۲/۰۱"},
      {"id":"t4","kind":"in","amount":50,"jalaliDate":"1402/03/01"},
      {"id":"t5","kind":"out","amount":"7","jalaliDate":"1402/03/01"},
      {"id":"t6","kind":"out","amount":8,"jalaliDate":"1401/12/29"},
      {"id":"t7","kind":"out","amount":8,"jalaliDate":"14020/01/01"}])")));
  // Here s1 brings the count for 1402 to 3, while s2 has no price and adds nothing.
  ASSERT_TRUE(store().writeJson(key("service_sales"), *parseJsonText(R"([
      {"id":"s1","amount":5,"jalaliDate":"1402/05/05","invoiceNo":"1402-000009-CD"},
      {"id":"s2","amount":0,"jalaliDate":"1402/05/05"}])")));
  // Runs the same expectations for each way the lists can be kept. The batch is never committed,
  // so the record staged at the end does not reach the store and the number is free again in the
  // next run.
  auto expectBook = [&](std::string_view when) {
    store::Batch batch(store());
    StoreInvoiceBook book(store(), batch, "main");
    EXPECT_EQ(book.pricedSalesOfYear("1402"), 3) << when;
    EXPECT_EQ(book.pricedSalesOfYear("1401"), 1) << when;
    EXPECT_TRUE(book.taken("1402-000001-AB")) << when;
    EXPECT_TRUE(book.taken("1402-000009-CD")) << when;
    EXPECT_FALSE(book.taken("1402-000002-AB")) << when;
    // The number was free a moment ago; staging a record that holds it is enough to make it taken.
    batch.put(key("service_sales"), JsonObject{{"id", "s9"}, {"invoiceNo", "1402-000002-AB"}});
    EXPECT_TRUE(book.taken("1402-000002-AB")) << when;
  };
  expectBook("as rows");
  reopen();
  expectBook("after a restart");
  // A list that cannot be kept as rows (a repeated id) is read record by record.
  ASSERT_TRUE(store().writeText(key("service_sales"), R"([{"id":"s1","amount":5,"jalaliDate":"1402/05/05",)"
                                                      R"("invoiceNo":"1402-000009-CD"},{"id":"s1","amount":0}])"));
  // The repeated s1 has amount 0 and no number, so the expected figures stay the same and only the
  // way of reading changes.
  expectBook("kept as text");
}

TEST_F(StockStore, InvoiceNumbersStayUniqueAfterAnUndoAndARestart) {
  undo::registerUndoApi(registry_);
  std::string_view sale = R"({"productId":"p1","qty":1,"jalaliDate":"2024/03/01",
                              "money":{"amount":6,"cash":6,"accountId":"a1"}})";
  // Each call sells 1 of the 10 in stock, so the three sales of this test cannot run out.
  auto number = [&] {
    auto reply = call("stock.out", sale);
    EXPECT_TRUE(reply.at("ok").as_bool()) << jsonString(reply, "error");
    return std::string(jsonString(reply, "invoiceNo"));
  };
  EXPECT_EQ(number().substr(0, 12), "1402-000001-");
  // The counter outlives the undo of the sale: its number is not given again.
  ASSERT_TRUE(call("undo.run", "{}").at("ok").as_bool());
  EXPECT_EQ(number().substr(0, 12), "1402-000002-");

  // Every number the next counter could give is held by records another device sent.
  JsonArray txns = store().readList(key("transactions"));
  // The records are incoming and have no amount, which shows that a number is held whatever the
  // kind of its record, and they add nothing to the priced sales.
  for (char l : kInvoiceLetters)
    for (char m : kInvoiceLetters)
      txns.emplace_back(JsonObject{{"id", std::string("x") + l + m},
                                   {"kind", "in"},
                                   {"invoiceNo", std::string("1402-000003-") + l + m}});
  ASSERT_TRUE(store().writeJson(key("transactions"), txns));
  // The context refers to the store being closed, so it is dropped before the reopening and built
  // again on the new one.
  ctx_.reset();
  reopen();
  ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
  // The counter was stored as 2 and survived the restart. Every ending of 000003 is held, so the
  // sale gets 000004.
  EXPECT_EQ(number().substr(0, 12), "1402-000004-");
  std::set<std::string> held;
  std::size_t numbered = 0;
  for (const auto& t : store().readList(key("transactions")))
    if (auto no = jsonString(t.as_object(), "invoiceNo"); !no.empty()) {
      held.emplace(no);
      ++numbered;
    }
  // The set drops repeats while the counter does not, so equal sizes mean that no two records
  // share a number.
  EXPECT_EQ(held.size(), numbered);
}

}  // namespace
}  // namespace veldo::stock
