/*
 * Makes documents and their coded blocks, and writes a whole document as JSON for the page. A
 * caller starts with makeDocument, appends blocks in drawing order, and passes the result to
 * toJson, which hands each block to the matching BlockJson overload. QR and Code 39 patterns are
 * worked out when the block is made, so toJson just copies them out. A text that cannot be encoded
 * gives no block, which the caller has to check before appending.
 */
#include "sales/document.hpp"

#include <qrcodegen.hpp>

#include <array>

namespace veldo::sales {

namespace {

// Code 39: each character is five bars and four spaces, bar first; 'w' marks the three
// wide elements of the nine.
struct Code39Char {
  char c;
  // Must hold nine letters: appendCode39 reads indexes 0 to 8 without checking the length.
  const char* elements;
};
constexpr std::array<Code39Char, 44> kCode39 = {{
    {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"}, {'4', "nnnwwnnnw"},
    {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"}, {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"},
    {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"}, {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"},
    {'F', "nnwnwwnnn"}, {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
    {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"}, {'O', "wnnnwnnwn"},
    {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"}, {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"},
    {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"}, {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"},
    {'Z', "nwwnwnnnn"}, {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'$', "nwnwnwnnn"},
    {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"}, {'*', "nwnnwnwnn"},
}};

// Null means the character has no pattern; small letters are not turned into capitals. code39Block
// looks up a text's characters only after code39Accepts has passed them, so appendCode39 gets no
// null.
const char* code39Elements(char c) {
  for (const auto& e : kCode39)
    if (e.c == c) return e.elements;
  return nullptr;
}

// Even positions are bars and odd ones spaces. 'A' is wnnnnwnnw and becomes 111 0 1 0 1 000 1 0
// 111, 15 modules, the width of every character since each has three wide elements.
void appendCode39(std::string& bars, const char* elements) {
  for (int i = 0; i < 9; ++i) {
    char module = i % 2 == 0 ? '1' : '0';
    bars.append(elements[i] == 'w' ? 3 : 1, module);
  }
}

JsonArray textArray(const std::vector<std::string>& cells) {
  JsonArray out;
  for (const auto& c : cells) out.emplace_back(c);
  return out;
}

JsonArray rowsArray(const std::vector<std::vector<std::string>>& rows) {
  JsonArray out;
  for (const auto& r : rows) out.emplace_back(textArray(r));
  return out;
}

// std::visit needs an overload for each alternative of Block, so a new block type does not compile
// until it has one here.
struct BlockJson {
  JsonObject operator()(const TextBlock& b) const {
    return {{"type", "text"}, {"text", b.text}, {"bold", b.bold}, {"size", b.size}, {"align", alignName(b.align)}};
  }
  JsonObject operator()(const KeyValueBlock& b) const {
    JsonArray rows;
    for (const auto& r : b.rows) rows.emplace_back(JsonObject{{"key", r.key}, {"value", r.value}, {"bold", r.bold}});
    return {{"type", "rows"}, {"rows", std::move(rows)}};
  }
  JsonObject operator()(const TableBlock& b) const {
    JsonArray align;
    // Runs to the longer of the two lists, so each headed column gets a name: three heads with the
    // single alignment end give end, start, start.
    for (std::size_t i = 0; i < b.head.size() || i < b.align.size(); ++i)
      align.emplace_back(alignName(i < b.align.size() ? b.align[i] : Align::start));
    return {{"type", "table"},
            {"head", textArray(b.head)},
            {"rows", rowsArray(b.rows)},
            {"footer", rowsArray(b.footer)},
            {"align", std::move(align)}};
  }
  JsonObject operator()(const RuleBlock& b) const {
    JsonObject o{{"type", "rule"}};
    if (b.dashed) o["dashed"] = true;
    return o;
  }
  JsonObject operator()(const QrBlock& b) const {
    JsonArray rows;
    // Each row becomes one string of flags, so a 2 × 2 symbol with a dark diagonal gives "10" and
    // "01". dark() does no bounds check and relies on modules holding size × size entries.
    for (int y = 0; y < b.size; ++y) {
      std::string row(static_cast<std::size_t>(b.size), '0');
      for (int x = 0; x < b.size; ++x)
        if (b.dark(x, y)) row[x] = '1';
      rows.emplace_back(row);
    }
    return {{"type", "qr"}, {"text", b.text}, {"size", b.size}, {"px", b.px}, {"modules", std::move(rows)}};
  }
  JsonObject operator()(const BarcodeBlock& b) const {
    return {{"type", "barcode"}, {"text", b.text}, {"bars", b.bars}};
  }
};

}  // namespace

Document makeDocument(std::string title, std::string subtitle, i18n::Lang lang) {
  Document doc;
  doc.title = std::move(title);
  doc.subtitle = std::move(subtitle);
  doc.lang = lang;
  // Worked out once. Code that changes lang later has to set rtl as well, because toJson writes
  // both as they stand.
  doc.rtl = i18n::isRtl(lang);
  return doc;
}

Document makeDocument(std::string title, std::string subtitle) {
  return makeDocument(std::move(title), std::move(subtitle), i18n::currentLang());
}

std::optional<QrBlock> qrBlock(std::string_view text, double px) {
  if (text.empty()) return std::nullopt;
  try {
    // encodeText wants a terminated C string, which a string_view need not be, hence the
    // temporary. MEDIUM is a minimum: the library takes the smallest symbol that fits and may
    // raise the correction level within it.
    auto code = qrcodegen::QrCode::encodeText(std::string(text).c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
    QrBlock b;
    b.text = std::string(text);
    b.size = code.getSize();
    b.px = px;
    b.modules.resize(static_cast<std::size_t>(b.size) * b.size);
    // The index must match the one in QrBlock::dark: with size 21, the module at x 3, y 2 is entry
    // 45.
    for (int y = 0; y < b.size; ++y)
      for (int x = 0; x < b.size; ++x) b.modules[static_cast<std::size_t>(y) * b.size + x] = code.getModule(x, y);
    return b;
  } catch (const qrcodegen::data_too_long&) {
    // Too much text is an ordinary answer for the caller; other exceptions pass through.
    return std::nullopt;
  }
}

bool code39Accepts(std::string_view text) {
  // '*' has a pattern in the table but is reserved for start and stop, so a scanner would take it
  // as the end of the code. An empty text passes here, which is why code39Block tests for that
  // itself.
  for (char c : text)
    if (c == '*' || !code39Elements(c)) return false;
  return true;
}

std::optional<BarcodeBlock> code39Block(std::string_view text) {
  if (text.empty() || !code39Accepts(text)) return std::nullopt;
  BarcodeBlock b;
  b.text = std::string(text);
  const char* startStop = code39Elements('*');
  appendCode39(b.bars, startStop);
  for (char c : text) {
    // Characters begin and end with a bar, so without this narrow space two neighbouring bars
    // would merge into one. A text of n characters gives 16n + 31 modules: 47 for "A".
    b.bars += '0';
    appendCode39(b.bars, code39Elements(c));
  }
  b.bars += '0';
  appendCode39(b.bars, startStop);
  return b;
}

std::string_view alignName(Align align) {
  switch (align) {
    case Align::center: return "center";
    case Align::end: return "end";
    default: return "start";
  }
}

JsonObject toJson(const Document& doc) {
  JsonArray blocks;
  for (const auto& b : doc.blocks) blocks.emplace_back(std::visit(BlockJson{}, b));
  JsonObject out{{"title", doc.title},
                 {"subtitle", doc.subtitle},
                 {"brand", doc.brand},
                 {"lang", i18n::langCode(doc.lang)},
                 {"dir", doc.rtl ? "rtl" : "ltr"},
                 {"blocks", std::move(blocks)}};
  if (doc.paper == Paper::receipt) out["paper"] = "receipt";
  return out;
}

}  // namespace veldo::sales
