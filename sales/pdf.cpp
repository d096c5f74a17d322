#include "sales/pdf.hpp"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "core/i18n/utf8.hpp"
#include "sales/pdf_fonts.hpp"

namespace veldo::sales {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kPageWidth = 210 * kPointsPerMm;  // A4 portrait
constexpr double kPageHeight = 297 * kPointsPerMm;
constexpr double kMargin = 10 * kPointsPerMm;
constexpr double kPx = 0.25 * kPointsPerMm;  // 760 px across the 190 mm between the margins
constexpr double kWidth = 760;
constexpr double kHeight = 1108;  // 277 mm
constexpr double kGap = 10;       // between blocks
constexpr double kCellPadX = 8;
constexpr double kCellPadY = 7;
constexpr double kBodySize = 13;

// Where the drawing goes: the paper, its margins, and the px grid inside them.
struct Geometry {
  double pageWidth, pageHeight;  // pt
  double marginX, marginY;       // pt
  double width, height;          // px of the drawing area; a page break comes past `height`
  double body;                   // px of the table and key–value text
  bool receipt;                  // all text and rules black
};

constexpr Geometry kA4{kPageWidth, kPageHeight, kMargin, kMargin, kWidth, kHeight, kBodySize, false};

// The receipt roll: 80 mm wide, 300 px (75 mm) of content at 12 px; laid out as one page
// that never breaks, then given a page exactly as long as what was drawn.
constexpr double kReceiptWidth = 300;
constexpr Geometry kReceipt{80 * kPointsPerMm, 0, 2.5 * kPointsPerMm, 4 * kPointsPerMm, kReceiptWidth, 1e9, 12, true};

struct Rgb {
  double r, g, b;
};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kMuted{0.333, 0.333, 0.333};     // #555
constexpr Rgb kBorder{0.6, 0.6, 0.6};          // #999
constexpr Rgb kHeadFill{0.933, 0.933, 0.933};  // #eee
constexpr Rgb kFaint{0.867, 0.867, 0.867};     // #ddd

struct Style {
  double size = kBodySize;
  bool bold = false;
};

struct Unref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
using LayoutPtr = std::unique_ptr<PangoLayout, Unref>;

// Pango wants valid UTF-8: a damaged byte becomes U+FFFD, a NUL is dropped.
std::string cleanText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = i18n::nextCodePoint(text, i);
    if (cp == 0) continue;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    i18n::appendUtf8(out, cp);
  }
  return out;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

double units(int pangoUnits) { return static_cast<double>(pangoUnits) / PANGO_SCALE; }

// Draws the document from the top of the first page down, starting a new page whenever
// the next unit (a block, a table row, a line of a very long paragraph) does not fit.
class Painter {
 public:
  Painter(cairo_t* cr, PangoContext* ctx, const Document& doc, const Geometry& geo)
      : cr_(cr), ctx_(ctx), doc_(doc), geo_(geo), width_(geo.width), height_(geo.height), body_(geo.body) {}

  // How far down the page the drawing has come, in px.
  double bottom() const { return y_; }

  void header() {
    // A document without title, subtitle and brand (a receipt) starts with its blocks.
    if (doc_.title.empty() && doc_.subtitle.empty() && doc_.brand.empty()) return;
    if (!doc_.title.empty()) {
      auto title = layout(doc_.title, {22, true}, width_, Align::start);
      draw(title.get(), 0, y_, kBlack);
      y_ += height(title.get());
    }
    std::string line = doc_.brand;
    if (!doc_.subtitle.empty()) line += (line.empty() ? "" : " — ") + doc_.subtitle;
    if (!line.empty()) {
      auto sub = layout(line, {12}, width_, Align::start);
      y_ += 2;
      draw(sub.get(), 0, y_, geo_.receipt ? kBlack : kMuted);
      y_ += height(sub.get());
    }
    y_ += 10;
    fillRect(0, y_, width_, 2, kBlack);
    y_ += 2 + 16;
  }

  void block(const Block& b) {
    if (!first_) y_ += kGap;
    first_ = false;
    std::visit([this](const auto& v) { draw(v); }, b);
  }

 private:
  void newPage() {
    cairo_show_page(cr_);
    ++page_;
    y_ = 0;
  }
  // Moves to a new page unless `h` fits on the rest of this one (or this one is empty).
  void room(double h) {
    if (y_ + h > height_ && y_ > 0) newPage();
  }

  PangoAlignment physical(Align align) const {
    if (align == Align::center) return PANGO_ALIGN_CENTER;
    bool left = (align == Align::start) != doc_.rtl;
    return left ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
  }
  // The left edge of a span that starts `offset` px from the document's start side.
  double physicalX(double offset, double width) const { return doc_.rtl ? width_ - offset - width : offset; }

  // A paragraph in the document's direction (auto direction off: an English name in a
  // Persian table still sits at the start side), wrapped at `width` when it is positive.
  LayoutPtr layout(std::string_view text, const Style& s, double width, Align align) {
    LayoutPtr l(pango_layout_new(ctx_));
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kPdfFontFamily);
    pango_font_description_set_weight(font, s.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(font, std::clamp(s.size, 4.0, 200.0) * PANGO_SCALE);
    pango_layout_set_font_description(l.get(), font);
    pango_font_description_free(font);
    pango_layout_set_auto_dir(l.get(), FALSE);
    std::string clean = cleanText(text);
    pango_layout_set_text(l.get(), clean.data(), static_cast<int>(clean.size()));
    if (width > 0) {
      pango_layout_set_width(l.get(), static_cast<int>(std::max(1.0, width) * PANGO_SCALE));
      pango_layout_set_wrap(l.get(), PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(l.get(), physical(align));
    return l;
  }
  static double height(PangoLayout* l) {
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    return units(logical.height);
  }
  static double naturalWidth(PangoLayout* probe, std::string_view text) {
    std::string clean = cleanText(text);
    pango_layout_set_text(probe, clean.data(), static_cast<int>(clean.size()));
    PangoRectangle logical;
    pango_layout_get_extents(probe, nullptr, &logical);
    return units(logical.width);
  }

  void setColor(const Rgb& c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }
  void draw(PangoLayout* l, double x, double y, const Rgb& color) {
    setColor(color);
    PangoLayoutIter* it = pango_layout_get_iter(l);
    do {
      PangoRectangle line;
      pango_layout_iter_get_line_extents(it, nullptr, &line);
      showLine(pango_layout_iter_get_line_readonly(it), x + units(line.x),
               y + units(pango_layout_iter_get_baseline(it)));
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
  }

  // One glyph cluster: glyphs in the order they are drawn and the text they show.
  struct Cluster {
    std::vector<cairo_glyph_t> glyphs;
    int start = 0;  // byte range in the layout's text
    int end = 0;
  };

  // Draws a line with its left edge at x, glyphs strictly in visual order (left to
  // right), each cluster tied to its text. Text extraction (viewers' copy and search,
  // pdftotext) reads a page's glyphs from left to right and turns right-to-left runs
  // round itself; so the text of a cluster that holds several characters (the lam-alef
  // ligature, a letter with a joiner after it) is given in visual order as well, or it
  // would come out reversed.
  void showLine(PangoLayoutLine* line, double x, double baseline) {
    const char* text = pango_layout_get_text(line->layout);
    double pen = x;
    for (GSList* r = line->runs; r; r = r->next) {
      auto* run = static_cast<PangoGlyphItem*>(r->data);
      PangoItem* item = run->item;
      PangoGlyphString* gs = run->glyphs;
      bool rtl = item->analysis.level % 2 == 1;
      std::vector<Cluster> clusters;
      for (int i = 0; i < gs->num_glyphs; ++i) {
        const PangoGlyphInfo& g = gs->glyphs[i];
        int start = item->offset + gs->log_clusters[i];
        if (clusters.empty() || clusters.back().start != start) clusters.push_back(Cluster{{}, start, 0});
        if (g.glyph != PANGO_GLYPH_EMPTY && !(g.glyph & PANGO_GLYPH_UNKNOWN_FLAG))
          clusters.back().glyphs.push_back(
              {g.glyph, pen + units(g.geometry.x_offset), baseline + units(g.geometry.y_offset)});
        pen += units(g.geometry.width);
      }
      // A cluster's text runs to the start of the next cluster in logical order.
      for (auto& c : clusters) {
        c.end = item->offset + item->length;
        for (const auto& other : clusters)
          if (other.start > c.start && other.start < c.end) c.end = other.start;
      }
      // Clusters without a visible glyph (a joiner, a character no font has) give their
      // text to the cluster before them in logical order.
      for (std::size_t i = 0; i < clusters.size(); ++i) {
        if (!clusters[i].glyphs.empty()) continue;
        std::size_t into = rtl ? i + 1 : i - 1;
        if (into < clusters.size()) {
          clusters[into].start = std::min(clusters[into].start, clusters[i].start);
          clusters[into].end = std::max(clusters[into].end, clusters[i].end);
        }
      }
      std::string utf8;
      std::vector<cairo_glyph_t> glyphs;
      std::vector<cairo_text_cluster_t> map;
      for (const auto& c : clusters) {
        if (c.glyphs.empty()) continue;
        std::string piece(text + c.start, static_cast<std::size_t>(c.end - c.start));
        if (rtl) piece = reversedCodePoints(piece);
        utf8 += piece;
        glyphs.insert(glyphs.end(), c.glyphs.begin(), c.glyphs.end());
        map.push_back({static_cast<int>(piece.size()), static_cast<int>(c.glyphs.size())});
      }
      if (glyphs.empty()) continue;
      cairo_set_scaled_font(cr_, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(item->analysis.font)));
      cairo_show_text_glyphs(cr_, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                             static_cast<int>(glyphs.size()), map.data(), static_cast<int>(map.size()),
                             cairo_text_cluster_flags_t(0));
    }
  }

  static std::string reversedCodePoints(std::string_view piece) {
    std::vector<std::string_view> points;
    for (std::size_t i = 0; i < piece.size();) {
      std::size_t at = i;
      i18n::nextCodePoint(piece, i);
      points.push_back(piece.substr(at, i - at));
    }
    std::string out;
    for (auto p = points.rbegin(); p != points.rend(); ++p) out += *p;
    return out;
  }
  void fillRect(double x, double y, double w, double h, const Rgb& color) {
    setColor(color);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
  }

  // ---- paragraphs

  void draw(const TextBlock& b) {
    auto l = layout(b.text, {b.size, b.bold}, width_, b.align);
    double h = height(l.get());
    if (h <= height_) {
      room(h);
      draw(l.get(), 0, y_, kBlack);
      y_ += h;
      return;
    }
    // Longer than a page: line by line, each line on the page it fits.
    setColor(kBlack);
    PangoLayoutIter* it = pango_layout_get_iter(l.get());
    double top = y_;    // where the layout's current slice starts on this page
    double offset = 0;  // the layout's y at that point
    do {
      PangoRectangle line;
      pango_layout_iter_get_line_extents(it, nullptr, &line);
      double at = top + units(line.y) - offset;
      if (at + units(line.height) > height_ && at > 0) {
        newPage();
        top = 0;
        offset = units(line.y);
        at = 0;
      }
      showLine(pango_layout_iter_get_line_readonly(it), units(line.x),
               top + units(pango_layout_iter_get_baseline(it)) - offset);
      y_ = at + units(line.height);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
  }

  // ---- key–value rows: the key at the start side, the value at the end side

  void draw(const KeyValueBlock& b) {
    constexpr double gap = 16, padY = 4;
    LayoutPtr probe = layout("", {body_}, 0, Align::start);
    double keyWidth = 0;
    for (const auto& r : b.rows) keyWidth = std::max(keyWidth, naturalWidth(probe.get(), r.key));
    keyWidth = std::min(std::ceil(keyWidth) + 1, width_ / 2);
    double valueWidth = width_ - keyWidth - gap;
    for (const auto& r : b.rows) {
      auto key = layout(r.key, {body_}, keyWidth, Align::start);
      auto value = layout(r.value, {body_, r.bold}, valueWidth, Align::end);
      double h = std::max(height(key.get()), height(value.get())) + 2 * padY;
      room(h);
      draw(key.get(), physicalX(0, keyWidth), y_ + padY, geo_.receipt ? kBlack : kMuted);
      draw(value.get(), physicalX(keyWidth + gap, valueWidth), y_ + padY, kBlack);
      fillRect(0, y_ + h - 1, width_, 1, kFaint);
      y_ += h;
    }
  }

  // ---- tables

  struct Row {
    std::vector<LayoutPtr> cells;
    double height = 0;
  };

  static Align columnAlign(const TableBlock& t, std::size_t i) {
    return i < t.align.size() ? t.align[i] : Align::start;
  }

  // Columns share the width by their widest cell: a table narrower than the page
  // widens every column in proportion; a wider one keeps the columns that need less
  // than an equal share and divides the rest among the others, whose cells wrap.
  std::vector<double> columnWidths(const TableBlock& t, std::size_t n) {
    std::vector<double> natural(n, 2 * kCellPadX + 1);
    LayoutPtr plain = layout("", {body_}, 0, Align::start);
    LayoutPtr bold = layout("", {body_, true}, 0, Align::start);
    auto measure = [&](const std::vector<std::string>& cells, PangoLayout* probe) {
      for (std::size_t i = 0; i < cells.size() && i < n; ++i)
        natural[i] = std::max(natural[i], naturalWidth(probe, cells[i]) + 2 * kCellPadX + 1);
    };
    measure(t.head, bold.get());
    for (const auto& r : t.rows) measure(r, plain.get());
    for (const auto& r : t.footer) measure(r, bold.get());

    double sum = 0;
    for (double w : natural) sum += w;
    std::vector<double> widths(n);
    if (sum <= width_) {
      for (std::size_t i = 0; i < n; ++i) widths[i] = natural[i] * width_ / sum;
      return widths;
    }
    std::vector<bool> fixed(n, false);
    double rest = width_;
    std::size_t open = n;
    for (bool changed = true; changed && open > 0;) {
      changed = false;
      double share = rest / static_cast<double>(open);
      for (std::size_t i = 0; i < n; ++i) {
        if (fixed[i] || natural[i] > share) continue;
        fixed[i] = true;
        widths[i] = natural[i];
        rest -= natural[i];
        --open;
        changed = true;
      }
    }
    double openSum = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (!fixed[i]) openSum += natural[i];
    for (std::size_t i = 0; i < n; ++i)
      if (!fixed[i]) widths[i] = rest * natural[i] / openSum;
    return widths;
  }

  Row makeRow(const TableBlock& t, const std::vector<std::string>& cells, bool bold,
              const std::vector<double>& widths) {
    Row row;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      std::string_view text = i < cells.size() ? std::string_view(cells[i]) : std::string_view();
      row.cells.push_back(layout(text, {body_, bold}, widths[i] - 2 * kCellPadX, columnAlign(t, i)));
      row.height = std::max(row.height, height(row.cells.back().get()));
    }
    row.height += 2 * kCellPadY;
    return row;
  }

  void drawRow(const Row& row, const std::vector<double>& widths, bool head) {
    double offset = 0;
    cairo_set_line_width(cr_, 1);
    for (std::size_t i = 0; i < widths.size(); ++i) {
      double x = physicalX(offset, widths[i]);
      if (head) fillRect(x, y_, widths[i], row.height, kHeadFill);
      setColor(kBorder);
      cairo_rectangle(cr_, x, y_, widths[i], row.height);
      cairo_stroke(cr_);
      draw(row.cells[i].get(), x + kCellPadX, y_ + kCellPadY, kBlack);
      offset += widths[i];
    }
  }

  void draw(const TableBlock& t) {
    std::size_t n = std::max(t.head.size(), t.align.size());
    for (const auto& r : t.rows) n = std::max(n, r.size());
    for (const auto& r : t.footer) n = std::max(n, r.size());
    if (n == 0) return;
    std::vector<double> widths = columnWidths(t, n);
    std::optional<Row> head;
    if (!t.head.empty()) head = makeRow(t, t.head, true, widths);
    int headPage = -1;  // the page the head was last drawn on

    // A row goes on this page only with the head above it; the head never ends a page alone.
    auto place = [&](const Row& row) {
      double headHeight = head && headPage != page_ ? head->height : 0;
      if (y_ + headHeight + row.height > height_ && y_ > 0) newPage();
      if (head && headPage != page_) {
        drawRow(*head, widths, true);
        y_ += head->height;
        headPage = page_;
      }
    };
    if (head && t.rows.empty() && t.footer.empty()) {
      room(head->height);
      drawRow(*head, widths, true);
      y_ += head->height;
      return;
    }
    for (const auto& cells : t.rows) {
      Row row = makeRow(t, cells, false, widths);
      place(row);
      drawRow(row, widths, false);
      y_ += row.height;
    }
    for (std::size_t k = 0; k < t.footer.size(); ++k) {
      Row row = makeRow(t, t.footer[k], true, widths);
      place(row);
      drawRow(row, widths, false);
      if (k == 0) fillRect(0, y_ - 1, width_, 2, kBlack);
      y_ += row.height;
    }
  }

  // ---- rule, QR code, barcode

  void draw(const RuleBlock& b) {
    room(1);
    const Rgb& color = geo_.receipt ? kBlack : kBorder;
    if (!b.dashed) {
      fillRect(0, y_, width_, 1, color);
    } else {
      const double dash[] = {4, 3};
      setColor(color);
      cairo_set_line_width(cr_, 1);
      cairo_set_dash(cr_, dash, 2, 0);
      cairo_move_to(cr_, 0, y_ + 0.5);
      cairo_line_to(cr_, width_, y_ + 0.5);
      cairo_stroke(cr_);
      cairo_set_dash(cr_, nullptr, 0, 0);
    }
    y_ += 1;
  }

  void draw(const QrBlock& b) {
    if (b.size <= 0) return;
    double side = std::clamp(b.px, 24.0, width_);
    double module = side / (b.size + 8);
    room(side);
    double x0 = (width_ - side) / 2 + 4 * module;
    double y0 = y_ + 4 * module;
    setColor(kBlack);
    for (int y = 0; y < b.size; ++y) {
      for (int x = 0; x < b.size;) {
        if (!b.dark(x, y)) {
          ++x;
          continue;
        }
        int run = x;
        while (run < b.size && b.dark(run, y)) ++run;
        cairo_rectangle(cr_, x0 + x * module, y0 + y * module, (run - x) * module, module);
        x = run;
      }
    }
    cairo_fill(cr_);  // one fill: no seams between neighbouring modules
    y_ += side;
  }

  void draw(const BarcodeBlock& b) {
    if (b.bars.empty()) return;
    constexpr double barHeight = 50;
    double module = std::min(1.5, (width_ - 40) / static_cast<double>(b.bars.size()));
    double total = module * static_cast<double>(b.bars.size());
    // The bars and their text read left to right in every language.
    auto text = layout(b.text, {12}, width_, Align::center);
    pango_layout_set_auto_dir(text.get(), TRUE);
    double h = barHeight + 4 + height(text.get());
    room(h);
    double x0 = (width_ - total) / 2;
    setColor(kBlack);
    for (std::size_t i = 0; i < b.bars.size();) {
      if (b.bars[i] != '1') {
        ++i;
        continue;
      }
      std::size_t run = i;
      while (run < b.bars.size() && b.bars[run] == '1') ++run;
      cairo_rectangle(cr_, x0 + static_cast<double>(i) * module, y_, static_cast<double>(run - i) * module, barHeight);
      i = run;
    }
    cairo_fill(cr_);
    draw(text.get(), 0, y_ + barHeight + 4, kBlack);
    y_ += h;
  }

  cairo_t* cr_;
  PangoContext* ctx_;
  const Document& doc_;
  const Geometry& geo_;
  const double width_, height_, body_;
  double y_ = 0;
  int page_ = 0;
  bool first_ = true;
};

}  // namespace

namespace {

// Draws the document on pages of the geometry's paper; `bottom` gets how far down the
// last page the drawing came (px).
PdfResult drawPdf(const Document& doc, const Geometry& geo, PangoFontMap* fonts, double* bottom) {
  PdfResult result;
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(appendBytes, &result.bytes, geo.pageWidth, geo.pageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, cleanText(doc.title).c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Veldo");
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, geo.marginX, geo.marginY);
  cairo_scale(cr, kPx, kPx);

  PangoContext* ctx = pango_font_map_create_context(fonts);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(ctx, options);
  cairo_font_options_destroy(options);
  // Glyphs where the font puts them: rounding to whole px would open gaps inside joined
  // Persian words that text extraction reads as spaces.
  pango_context_set_round_glyph_positions(ctx, FALSE);
  pango_context_set_base_dir(ctx, doc.rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
  pango_context_set_language(ctx, pango_language_from_string(std::string(i18n::langCode(doc.lang)).c_str()));
  pango_cairo_update_context(cr, ctx);

  {
    Painter painter(cr, ctx, doc, geo);
    painter.header();
    for (const auto& b : doc.blocks) painter.block(b);
    if (bottom) *bottom = painter.bottom();
  }

  g_object_unref(ctx);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) return {{}, std::string("cairo: ") + cairo_status_to_string(status)};
  return result;
}

}  // namespace

PdfResult renderPdf(const Document& doc) {
  std::string fontError;
  PangoFontMap* fonts = pdfFontMap(fontError);
  if (!fonts) return {{}, "fonts: " + fontError};
  if (doc.paper == Paper::a4) return drawPdf(doc, kA4, fonts, nullptr);

  // The receipt: measured on a page tall enough for anything, then drawn on its length.
  Geometry geo = kReceipt;
  double bottom = 0;
  geo.pageHeight = 2 * geo.marginY + kA4.pageHeight;
  PdfResult measured = drawPdf(doc, geo, fonts, &bottom);
  if (!measured.ok()) return measured;
  geo.pageHeight = 2 * geo.marginY + std::ceil(bottom) * kPx;
  return drawPdf(doc, geo, fonts, nullptr);
}

}  // namespace veldo::sales
