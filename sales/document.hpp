#pragma once
// A printable document: invoices, receipts, statements, reports and labels are all built
// as one of these by the module that owns them. The page draws it as HTML (screen and
// print), renderPdf (pdf.hpp) draws the same model as a vector PDF, and toJson is the
// form the page receives.
//
// A document is a title, a subtitle, a brand line and a list of blocks drawn one under
// the other: paragraphs, key–value rows, tables, rules, QR codes and Code 39 barcodes.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/i18n/messages.hpp"
#include "core/store/json_text.hpp"

namespace veldo::sales {

enum class Align { start, center, end };  // logical: start is the right side in Persian and Arabic

// A paragraph; line feeds inside the text start new lines.
struct TextBlock {
  std::string text;
  bool bold = false;
  double size = 13;  // px of the 760 px page
  Align align = Align::start;
};

struct KeyValueRow {
  std::string key;
  std::string value;
  bool bold = false;  // totals and other rows that must stand out
};

// Key at the start side, value at the end side, one row per line.
struct KeyValueBlock {
  std::vector<KeyValueRow> rows;
};

// A full-width table. `align` gives each column's alignment (missing columns: start);
// footer rows are bold under a heavier rule. Short rows are drawn with empty cells.
struct TableBlock {
  std::vector<std::string> head;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::vector<std::string>> footer;
  std::vector<Align> align;
};

struct RuleBlock {
  bool dashed = false;  // a receipt's parting lines and the rule above an invoice footer
};

// A QR code of `text` (error correction level M). `modules` holds size × size flags row
// by row, true for a dark module; `px` is the drawn side, the quiet zone of four modules
// on every side included.
struct QrBlock {
  std::string text;
  int size = 0;
  std::vector<bool> modules;
  double px = 120;
  bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y) * size + x]; }
};

// A Code 39 barcode of `text`, with the start and stop characters added. `bars` is the
// pattern in narrow modules, '1' for a bar and '0' for a space (a wide element is three
// modules, characters are parted by one narrow space). The text is printed under it.
struct BarcodeBlock {
  std::string text;
  std::string bars;
};

using Block = std::variant<TextBlock, KeyValueBlock, TableBlock, RuleBlock, QrBlock, BarcodeBlock>;

// The paper a document is drawn on: A4 pages, or a thermal receipt roll (80 mm wide,
// content at most 300 px across at 12 px, black, one page as long as the content).
enum class Paper { a4, receipt };

struct Document {
  std::string title;
  std::string subtitle;
  std::string brand = "Veldo";
  i18n::Lang lang = i18n::Lang::en;
  bool rtl = false;  // from the language: Persian and Arabic are right to left
  Paper paper = Paper::a4;
  std::vector<Block> blocks;
};

// An empty document in a language (its direction follows the language).
Document makeDocument(std::string title, std::string subtitle, i18n::Lang lang);
// The same in the current language.
Document makeDocument(std::string title, std::string subtitle);

// The QR code of a text; nothing when the text is empty or too long for a QR code.
std::optional<QrBlock> qrBlock(std::string_view text, double px = 120);

// Whether every character is one Code 39 carries: 0-9, A-Z (capitals), space and - . $ / + %.
bool code39Accepts(std::string_view text);
// The barcode of a text; nothing when it is empty or holds a character Code 39 cannot carry.
std::optional<BarcodeBlock> code39Block(std::string_view text);

std::string_view alignName(Align align);  // "start", "center", "end"

// The document as the page receives it:
// A document with no title, subtitle or brand has no header. `paper` and a rule's
// `dashed` are only present when set ("receipt", true).
//   {title, subtitle, brand, lang, dir, paper?, blocks: [
//     {type:"text", text, bold, size, align}, {type:"rows", rows:[{key, value, bold}]},
//     {type:"table", head, rows, footer, align}, {type:"rule", dashed?},
//     {type:"qr", text, size, px, modules:["0110…", …]}, {type:"barcode", text, bars}]}
JsonObject toJson(const Document& doc);

}  // namespace veldo::sales
