/*
 * Runs csv.parse through a real registry and calls pdfReply directly, checking the JSON that a
 * page would receive.
 */
#include "sales/documents_api.hpp"

#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/test_support.hpp"

namespace veldo::sales {
namespace {

class DocumentsApiTest : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    i18n::setCurrentLang(i18n::Lang::en);
    registerDocumentsApi(registry_);
  }
  // The parse result is dereferenced unchecked, so `body` must be valid JSON; bad input for the
  // operation itself belongs inside that JSON.
  JsonObject call(std::string_view name, std::string_view body) {
    api::Context ctx{store(), events_};
    return registry_.call(ctx, name, *parseJsonText(body)).as_object();
  }

  api::Registry registry_;
  api::EventHub events_;
};

TEST_F(DocumentsApiTest, CsvParseReadsTheFileBytes) {
  const std::pair<const char*, const char*> cases[] = {
      // UTF-8 with a byte order mark; Windows-1256 ("نام,مبلغ\r\nسلام,12").
      {"77u/YSxiDQpj", R"([["a","b"],["c"]])"},
      {"5MfjLOPI4dsNCtPhx+MsMTI=", R"([["نام","مبلغ"],["سلام","12"]])"},
      // Each amount of padding.
      {"YQ==", R"([["a"]])"},
      {"YSw=", R"([["a",""]])"},
      {"YSxi", R"([["a","b"]])"},
      {"", "[]"},
  };
  for (const auto& [data, rows] : cases) {
    // The data is pasted in without escaping, which works because base64 has no quotes or
    // backslashes.
    auto reply = call("csv.parse", std::string(R"({"data":")") + data + "\"}");
    ASSERT_TRUE(reply.at("ok").as_bool()) << data;
    EXPECT_EQ(toJsonText(reply.at("rows")), rows) << data;
  }
  // In turn: no key, a number, padding one character short, and a character outside the base64
  // alphabet.
  for (const char* body : {R"({})", R"({"data":5})", R"({"data":"YQ="})", R"({"data":"Y!=="})"})
    EXPECT_EQ(jsonString(call("csv.parse", body), "error"), i18n::t("docs.csvUnreadable")) << body;
}

TEST_F(DocumentsApiTest, PdfReplyCarriesASafeNameAndTheFile) {
  Document doc = makeDocument("Receipt", "", i18n::Lang::en);
  doc.blocks.push_back(TextBlock{"Thank you"});
  api::Context ctx{store(), events_};
  JsonObject reply = pdfReply(ctx, doc, "receipt 1403/05/12").as_object();
  ASSERT_TRUE(reply.at("ok").as_bool()) << jsonString(reply, "error");
  EXPECT_EQ(jsonString(reply, "fileName"), "receipt 1403-05-12.pdf");
  // Seven base64 characters hold 42 bits: these five bytes plus the top two bits of the next byte,
  // which are 0 for an ASCII digit.
  EXPECT_TRUE(jsonString(reply, "pdfBase64").starts_with("JVBERi0"));  // "%PDF-"
}

}  // namespace
}  // namespace veldo::sales
