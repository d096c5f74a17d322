/*
 * Turns tables into CSV text and CSV bytes back into rows. On the way out writeCsv passes each
 * cell through cellText, which settles its wording, and then through appendCell, which quotes it.
 * On the way in decodeCsvBytes comes first and parseCsv works on the UTF-8 it returns. The two
 * directions are not exact inverses: the mark before formula-like text stays, blank rows vanish,
 * and a missing value reads back as an empty text.
 */
#include "sales/csv.hpp"

#include <iconv.h>

#include <charconv>
#include <cmath>
#include <optional>

#include "core/i18n/utf8.hpp"

namespace veldo::sales {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool looksLikeFormula(std::string_view text) {
  if (text.empty()) return false;
  char c = text.front();
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// For example, a"b,c is written as "a""b,c", which parseCsv turns back into the same cell.
void appendCell(std::string& out, std::string_view cell) {
  if (cell.find_first_of("\",\n\r") == std::string_view::npos) {
    out += cell;
    return;
  }
  out += '"';
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string cellText(const CsvCell& cell) {
  switch (cell.kind) {
    case CsvCell::Kind::number: return plainNumber(cell.number);
    // The mark goes in before appendCell looks at the cell, so a text starting with CR ends up as
    // a quote mark, the apostrophe, then the CR.
    case CsvCell::Kind::text: return looksLikeFormula(cell.text) ? "'" + cell.text : cell.text;
    default: return {};
  }
}

bool isBlank(std::string_view cell) { return i18n::trimSpace(cell).empty(); }

// Whether the bytes are UTF-8 as a browser's strict decoder reads it (no overlong forms,
// no surrogates, nothing above U+10FFFF) and hold no U+FFFD of their own.
bool isCleanUtf8(std::string_view s) {
  // Where plain char is signed, bytes from 0x80 up are negative, and the range tests on the second
  // byte would go wrong without the cast.
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b0 = at(i);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    // C0 and C1 could only begin overlong forms and F5 upwards lies beyond U+10FFFF, so they get
    // length 0, like a stray continuation byte. The length test that follows must stay ahead of
    // the reads at i + 1 and later.
    int len = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    // The second byte's range narrows for the leads that could start an overlong form,
    // a surrogate or a code point beyond U+10FFFF.
    unsigned char lo = b0 == 0xE0 ? 0xA0 : b0 == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = b0 == 0xED ? 0x9F : b0 == 0xF4 ? 0x8F : 0xBF;
    if (at(i + 1) < lo || at(i + 1) > hi) return false;
    for (int k = 2; k < len; ++k)
      if ((at(i + k) & 0xC0) != 0x80) return false;
    if (b0 == 0xEF && at(i + 1) == 0xBF && at(i + 2) == 0xBD) return false;  // U+FFFD itself
    i += len;
  }
  return true;
}

std::string lossyUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // The loop has no step of its own: nextCodePoint has to move i forward.
  for (std::size_t i = 0; i < bytes.size();) i18n::appendUtf8(out, i18n::nextCodePoint(bytes, i));
  return out;
}

std::optional<std::string> fromWindows1256(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "WINDOWS-1256");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // The unused tail is cut off after the conversion: four Arabic letters get 16 bytes, fill 8, and
  // the resize leaves 8.
  std::string out(bytes.size() * 3 + 4, '\0');  // every Windows-1256 character is at most 3 UTF-8 bytes
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  std::size_t r = iconv(cd, &in, &inLeft, &to, &toLeft);
  // Closed before the result is tested, so the failing path releases the descriptor too.
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - toLeft);
  return out;
}

}  // namespace

std::string plainNumber(double v) {
  if (!std::isfinite(v)) return {};
  if (v == 0) return "0";
  // Fixed notation without a precision gives the shortest digits that read back the same.
  char buf[400];
  // The buffer cannot run out: the longest results, for the tiniest negative doubles, take 327
  // characters. That is why res.ec is not looked at.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

std::string writeCsv(const std::vector<std::string>& header, const std::vector<std::vector<CsvCell>>& rows) {
  std::string out(kBom);
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (i) out += ',';
    appendCell(out, cellText(CsvCell(header[i])));
  }
  for (const auto& row : rows) {
    out += "\r\n";
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i) out += ',';
      appendCell(out, cellText(row[i]));
    }
  }
  return out;
}

std::vector<std::vector<std::string>> parseCsv(std::string_view text) {
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  // Also runs for a blank line, whose single empty cell makes the row fall away. The clear calls
  // bring the moved-from cell and row back to a known empty state.
  auto endRow = [&] {
    row.push_back(std::move(cell));
    cell.clear();
    bool keep = false;
    for (const auto& c : row) keep = keep || !isBlank(c);
    if (keep) rows.push_back(std::move(row));
    row.clear();
  };
  // Single bytes are enough here, because UTF-8 never uses a byte below 0x80 inside a longer
  // character.
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c != '"') {
        cell += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\n') {
      endRow();
    } else if (c != '\r') {
      cell += c;
    }
  }
  // Ends a last row without a line break, or one whose quote was never closed. After a final LF it
  // sees one empty cell and drops it.
  endRow();
  return rows;
}

std::string decodeCsvBytes(std::string_view bytes) {
  // UTF-8 must be tried first: Windows-1256 has a character for nearly any byte and would turn
  // good UTF-8 into wrong letters.
  if (isCleanUtf8(bytes)) return std::string(bytes);
  if (auto text = fromWindows1256(bytes)) return *text;
  return lossyUtf8(bytes);
}

}  // namespace veldo::sales
