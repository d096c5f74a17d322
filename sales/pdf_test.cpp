// The PDF writer, read back with poppler's pdftotext and pdftoppm (package poppler-utils).
#include "sales/pdf.hpp"

#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/i18n/numbers.hpp"

namespace veldo::sales {
namespace {

namespace fs = std::filesystem;

bool haveTool(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// pdftotext wraps right-to-left lines in embedding marks (U+202A…U+202E); they are its
// own, not the document's.
std::string withoutDirectionMarks(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\xE2\x80") == 0 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 2]) >= 0xAA &&
        static_cast<unsigned char>(text[i + 2]) <= 0xAE) {
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

class PdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveTool("pdftotext") || !haveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
    char pattern[] = "/tmp/veldo-pdf-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The document as a file, and its text page by page (pdftotext parts pages with \f).
  std::vector<std::string> pagesOf(const Document& doc, const std::string& name) {
    PdfResult pdf = renderPdf(doc);
    EXPECT_TRUE(pdf.ok()) << pdf.error;
    EXPECT_TRUE(pdf.bytes.starts_with("%PDF-"));
    pdfPath_ = dir_ / (name + ".pdf");
    std::ofstream(pdfPath_, std::ios::binary) << pdf.bytes;
    fs::path txt = dir_ / (name + ".txt");
    EXPECT_EQ(std::system(("pdftotext -enc UTF-8 '" + pdfPath_.string() + "' '" + txt.string() + "'").c_str()), 0);
    std::vector<std::string> pages;
    std::string text = withoutDirectionMarks(readFile(txt));
    for (std::size_t start = 0;;) {
      std::size_t ff = text.find('\f', start);
      if (ff == std::string::npos) break;
      pages.push_back(text.substr(start, ff - start));
      start = ff + 1;
    }
    return pages;
  }

  fs::path dir_;
  fs::path pdfPath_;
};

// Seventy distinct goods, named in words only (pdftotext's own reordering moves the
// blanks around digits inside right-to-left text, which says nothing about the PDF).
std::vector<std::string> goodsNames() {
  std::vector<std::string> out;
  for (const char* noun : {"چای", "قهوه", "شکر", "برنج", "روغن", "نمک", "عسل", "پنیر", "کره", "ماست"})
    for (const char* kind : {"ممتاز", "ایرانی", "تازه", "ویژه", "خانگی", "محلی", "اعلا"})
      out.push_back(std::string(noun) + " " + kind);
  return out;
}

TEST_F(PdfTest, PersianDocumentKeepsItsWordsAndBreaksTheTableBetweenRows) {
  Document doc = makeDocument("فاکتور فروش", "شماره ۱۲", i18n::Lang::fa);
  doc.blocks.push_back(TextBlock{"خرید شما با موفقیت ثبت شد و از اعتماد شما سپاسگزاریم"});
  TableBlock table;
  table.head = {"ردیف", "نام کالا", "مبلغ"};
  table.align = {Align::start, Align::start, Align::end};
  std::vector<std::string> names = goodsNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string n = i18n::toPersianDigits(std::to_string(i + 1));
    table.rows.push_back({n, names[i], n + "۰۰۰"});
  }
  table.footer = {{"", "جمع کل", "۲۴۸۵۰۰۰"}};
  doc.blocks.push_back(table);
  doc.blocks.push_back(*qrBlock("https://example.com/i/12"));
  doc.blocks.push_back(*code39Block("INV-12"));

  std::vector<std::string> pages = pagesOf(doc, "persian");
  ASSERT_GE(pages.size(), 2u);
  EXPECT_NE(pages[0].find("فاکتور فروش"), std::string::npos) << pages[0];
  EXPECT_NE(pages[0].find("Veldo"), std::string::npos);
  EXPECT_NE(pages[0].find("شماره ۱۲"), std::string::npos);
  EXPECT_NE(pages[0].find("خرید شما با موفقیت ثبت شد و از اعتماد شما سپاسگزاریم"), std::string::npos) << pages[0];

  std::string all;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    all += pages[p];
    bool hasRows = false;
    for (const auto& name : names) hasRows = hasRows || pages[p].find(name) != std::string::npos;
    // The head is on every page that carries rows of the table, once.
    EXPECT_EQ(count(pages[p], "نام کالا"), hasRows ? 1u : 0u) << "page " << p + 1;
  }
  std::size_t last = 0;
  for (const auto& name : names) {
    EXPECT_EQ(count(all, name), 1u) << name;
    std::size_t at = all.find(name);
    EXPECT_TRUE(at != std::string::npos && at > last) << name << " out of order";
    last = at;
  }
  EXPECT_EQ(count(all, "جمع کل"), 1u);
  EXPECT_EQ(count(all, "INV-12"), 1u);

  // Page 1 draws: a picture at 60 dpi with ink on it, kept for a look by eye.
  const char* artifacts = std::getenv("VELDO_ARTIFACTS");
  fs::path out = artifacts && *artifacts ? fs::path(artifacts) : fs::path("/tmp/veldo-artifacts");
  fs::create_directories(out);
  fs::copy_file(pdfPath_, out / "pdf-persian.pdf", fs::copy_options::overwrite_existing);
  fs::path stem = out / "pdf-persian-page";
  ASSERT_EQ(
      std::system(
          ("pdftoppm -png -r 60 -f 1 -l 1 -singlefile '" + pdfPath_.string() + "' '" + stem.string() + "'").c_str()),
      0);
  cairo_surface_t* png = cairo_image_surface_create_from_png((stem.string() + ".png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
  EXPECT_NEAR(w, 496, 1);  // A4 portrait at 60 dpi
  EXPECT_NEAR(h, 702, 1);
  cairo_surface_flush(png);
  const unsigned char* data = cairo_image_surface_get_data(png);
  int stride = cairo_image_surface_get_stride(png);
  int dark = 0;
  int darkRight = 0;  // in the right half, where a right-to-left title starts
  for (int y = 0; y < h / 10; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* px = data + y * stride + x * 4;
      if (px[0] < 128 && px[1] < 128 && px[2] < 128) {
        ++dark;
        if (x > w / 2) ++darkRight;
      }
    }
  cairo_surface_destroy(png);
  EXPECT_GT(dark, 500);                 // the header's text and rule
  EXPECT_GT(darkRight * 10, dark * 6);  // most of the header's ink is on the start (right) side
}

TEST_F(PdfTest, AParagraphLongerThanAPageBreaksBetweenItsLines) {
  Document doc = makeDocument("Statement", "", i18n::Lang::en);
  std::string text;
  for (int i = 1; i <= 150; ++i) text += "line " + std::to_string(i) + " end\n";
  doc.blocks.push_back(TextBlock{text});
  doc.blocks.push_back(KeyValueBlock{{{"Total", "1,250", true}}});

  std::vector<std::string> pages = pagesOf(doc, "long");
  ASSERT_GE(pages.size(), 2u);
  std::string all;
  for (const auto& p : pages) all += p;
  std::size_t last = 0;
  for (int i = 1; i <= 150; ++i) {
    std::string line = "line " + std::to_string(i) + " end";
    EXPECT_EQ(count(all, line), 1u) << line;
    std::size_t at = all.find(line);
    EXPECT_GT(at, last) << line;  // in order
    last = at;
  }
  EXPECT_EQ(pages[0].find("line 150 end"), std::string::npos);
  EXPECT_EQ(count(all, "Statement"), 1u);  // the header is on the first page only
  EXPECT_NE(all.find("Total"), std::string::npos);
}

}  // namespace
}  // namespace veldo::sales
