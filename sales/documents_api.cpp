#include "sales/documents_api.hpp"

#include <openssl/evp.h>

#include <optional>
#include <string>

#include "core/i18n/messages.hpp"
#include "core/store/error_log.hpp"
#include "sales/csv.hpp"
#include "sales/file_name.hpp"
#include "sales/pdf.hpp"

namespace veldo::sales {

namespace {

std::string encodeBase64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Standard base64 with '=' padding, as the page's btoa writes it.
std::optional<std::string> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::string();
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  out.resize(static_cast<std::size_t>(n) - padding);
  return out;
}

Json csvParse(api::Context&, const JsonObject& body) {
  auto it = body.find("data");
  if (it == body.end() || !it->value().is_string()) return api::fail(i18n::t("docs.csvUnreadable"));
  auto bytes = decodeBase64(it->value().get_string());
  if (!bytes) return api::fail(i18n::t("docs.csvUnreadable"));
  JsonArray rows;
  for (const auto& row : parseCsv(decodeCsvBytes(*bytes))) {
    JsonArray cells;
    for (const auto& cell : row) cells.emplace_back(cell);
    rows.emplace_back(std::move(cells));
  }
  return api::ok(JsonObject{{"rows", std::move(rows)}});
}

}  // namespace

void registerDocumentsApi(api::Registry& registry) { registry.add("csv.parse", csvParse); }

Json pdfReply(api::Context& ctx, const Document& doc, std::string_view fileName) {
  PdfResult pdf = renderPdf(doc);
  if (!pdf.ok()) {
    store::logError(ctx.store, "pdf", pdf.error);
    return api::fail(i18n::t("docs.pdfFailed"));
  }
  return api::ok(JsonObject{{"fileName", safeFileName(fileName, ".pdf")}, {"pdfBase64", encodeBase64(pdf.bytes)}});
}

}  // namespace veldo::sales
