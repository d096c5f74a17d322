// Checks the core's key-press rules against the table the interface's tests read too.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/i18n/dates.hpp"
#include "core/i18n/input_format.hpp"
#include "core/i18n/numbers.hpp"

namespace veldo::i18n {
namespace {

// Parsed once, on first use, and kept for the whole run, so references into it stay valid. A file
// that can't be read or parsed gives an empty object instead of a crash.
const JsonObject& cases() {
  static JsonObject root = [] {
    std::ifstream in(VELDO_SOURCE_DIR "/core/i18n/cases/input_cases.json");
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = parseJsonText(text.str());
    return parsed && parsed->is_object() ? parsed->get_object() : JsonObject{};
  }();
  return root;
}

// Returns a reference into the table, or to a static empty array when the group or list is
// missing. A loop over a missing list therefore runs zero times and passes without checking
// anything.
const JsonArray& list(std::string_view group, std::string_view name) {
  static const JsonArray empty;
  const Json* g = cases().if_contains(group);
  const Json* l = g && g->is_object() ? g->get_object().if_contains(name) : nullptr;
  return l && l->is_array() ? l->get_array() : empty;
}

// Anything but a string, null included, reads as empty text.
std::string str(const Json& v) { return v.is_string() ? std::string(v.get_string()) : std::string(); }
// Any mode other than "integer" counts as decimal.
NumberMode modeOf(const JsonObject& c) {
  return str(c.at("mode")) == "integer" ? NumberMode::Integer : NumberMode::Decimal;
}
// The code is the key under which the table keeps each language's expected text.
constexpr std::pair<Lang, const char*> kLangs[] = {{Lang::fa, "fa"}, {Lang::en, "en"}, {Lang::ar, "ar"}};

// An unreadable date becomes 0/0/0, which is not a valid day, so a typing error in the table tends
// to show up as a mismatch.
JalaliDate dateOf(const Json& v) {
  auto d = readJalali(str(v));
  return d.value_or(JalaliDate{});
}

// Guards against the silent pass that list allows: without it, a missing table would leave the
// loops below with nothing to compare.
TEST(InputCases, TableIsPresent) {
  ASSERT_FALSE(list("numberInput", "display").empty());
  ASSERT_FALSE(list("numberInput", "read").empty());
  ASSERT_FALSE(list("datePicker", "grids").empty());
}

TEST(InputCases, NumberInputDisplay) {
  for (const Json& v : list("numberInput", "display")) {
    const JsonObject& c = v.get_object();
    for (auto [lang, code] : kLangs)
      EXPECT_EQ(numberInputDisplay(str(c.at("raw")), modeOf(c), lang), str(c.at("shown").at(code)))
          << "raw '" << str(c.at("raw")) << "' " << str(c.at("mode")) << " " << code;
  }
}

// No language is passed, since the reader takes all three digit sets whatever the language is.
TEST(InputCases, NumberInputRead) {
  for (const Json& v : list("numberInput", "read")) {
    const JsonObject& c = v.get_object();
    EXPECT_EQ(numberInputRead(str(c.at("typed")), modeOf(c)), str(c.at("raw")))
        << "typed '" << str(c.at("typed")) << "' " << str(c.at("mode"));
  }
}

// The one reader of typed numbers: what it takes and what it refuses.
TEST(InputCases, TypedNumbers) {
  ASSERT_FALSE(list("numberInput", "typed").empty());
  for (const Json& v : list("numberInput", "typed")) {
    const JsonObject& c = v.get_object();
    auto read = readTypedNumber(str(c.at("typed")));
    // A null value in the table means the text must be refused. Elsewhere -0.125 takes the place
    // of a refused reading, so the failure prints a number instead of reading an empty optional.
    if (c.at("value").is_null())
      EXPECT_FALSE(read) << "typed '" << str(c.at("typed")) << "' read as " << read.value_or(0);
    else
      EXPECT_EQ(read.value_or(-0.125), *jsonNumber(c.at("value"))) << "typed '" << str(c.at("typed")) << "'";
  }
}

// Whatever the page's number input hands over (its raw value) or shows, the core reads
// as the number the page means, Number(raw).
TEST(InputCases, TheNumberInputsValuesReadAsTheyMean) {
  auto means = [](const std::string& raw) { return numberOfText(raw); };
  for (const Json& v : list("numberInput", "read")) {
    std::string raw = str(v.get_object().at("raw"));
    // An empty field and a lone point hold no digits, so there is no number to compare.
    if (raw.empty() || raw == ".") continue;
    EXPECT_EQ(readTypedNumber(raw).value_or(-0.125), means(raw)) << "raw '" << raw << "'";
  }
  for (const Json& v : list("numberInput", "display")) {
    const JsonObject& c = v.get_object();
    std::string raw = str(c.at("raw"));
    // Used to count the fraction digits: "1.23456" has 7 - 1 - 1 = 5, so it is skipped, because
    // the field would show 1.2345 and that is a different number.
    std::size_t point = raw.find('.');
    // The field shows at most four fraction digits.
    if (raw.empty() || raw == "." || (point != std::string::npos && raw.size() - point - 1 > 4)) continue;
    for (auto [lang, code] : kLangs) {
      std::string shown = str(c.at("shown").at(code));
      EXPECT_EQ(readTypedNumber(shown).value_or(-0.125), means(raw)) << "shown '" << shown << "'";
    }
  }
}

TEST(InputCases, MonthGrids) {
  // One set of weekday heads serves all grids, as the column order doesn't depend on the month.
  // Unlike list, at() throws when the key is missing.
  const JsonObject& heads = cases().at("datePicker").at("heads").get_object();
  for (const Json& v : list("datePicker", "grids")) {
    const JsonObject& c = v.get_object();
    int year = static_cast<int>(c.at("year").to_number<double>());
    int month = static_cast<int>(c.at("month").to_number<double>());
    for (auto [lang, code] : kLangs) {
      // Adds the month and language to each failure reported inside this pass of the loop.
      SCOPED_TRACE(std::to_string(year) + "/" + std::to_string(month) + " " + code);
      auto g = monthGrid(year, month, lang);
      // Has to stop the test here, because the lines below dereference g.
      ASSERT_TRUE(g);
      EXPECT_EQ(g->days, c.at("days").to_number<double>());
      EXPECT_EQ(g->firstColumn, c.at("firstColumn").to_number<double>());
      EXPECT_EQ(g->weeks, c.at("weeks").to_number<double>());
      EXPECT_EQ(g->header, str(c.at("header").at(code)));
      std::string labels;
      // Joined with single blanks so that one comparison covers the number, order and digits of
      // the labels.
      for (const std::string& l : g->dayLabels) labels += (labels.empty() ? "" : " ") + l;
      EXPECT_EQ(labels, str(c.at("labels").at(code)));
      const JsonArray& expectedHeads = heads.at(code).get_array();
      for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(g->heads[i], str(expectedHeads[i]));
    }
  }
  // Each entry is a year and month pair. One language is enough, since monthGrid refuses a bad
  // month before it looks at the language.
  for (const Json& v : list("datePicker", "invalidGrids")) {
    const JsonArray& ym = v.get_array();
    EXPECT_FALSE(
        monthGrid(static_cast<int>(ym[0].to_number<double>()), static_cast<int>(ym[1].to_number<double>()), Lang::fa));
  }
}

TEST(InputCases, PickerNavigationAndFieldValues) {
  // Reads the table's [year, month] arrays.
  auto month = [](const Json& v) {
    const JsonArray& a = v.get_array();
    return JalaliMonth{static_cast<int>(a[0].to_number<double>()), static_cast<int>(a[1].to_number<double>())};
  };
  for (const Json& v : list("datePicker", "step")) {
    const JsonObject& c = v.get_object();
    EXPECT_EQ(stepMonth(month(c.at("from")), static_cast<int>(c.at("delta").to_number<double>())), month(c.at("to")));
  }
  for (const Json& v : list("datePicker", "fieldDate")) {
    const JsonObject& c = v.get_object();
    // parseLang is dereferenced unchecked, so the table may only use language codes it knows.
    auto d = fieldDate(str(c.at("value")), *parseLang(str(c.at("lang"))));
    if (c.at("date").is_null())
      EXPECT_FALSE(d) << str(c.at("value"));
    else
      EXPECT_EQ(d ? storedDateText(*d) : "", str(c.at("date"))) << str(c.at("value"));
  }
  // Today comes from the table, not the clock, so the fallback month is the same on any day the
  // test runs.
  for (const Json& v : list("datePicker", "openingMonth")) {
    const JsonObject& c = v.get_object();
    EXPECT_EQ(openingMonth(str(c.at("value")), *parseLang(str(c.at("lang"))), dateOf(c.at("today"))),
              month(c.at("month")))
        << str(c.at("value")) << " " << str(c.at("lang"));
  }
  for (const Json& v : list("datePicker", "picked")) {
    const JsonObject& c = v.get_object();
    Lang lang = *parseLang(str(c.at("lang")));
    std::string text = pickedText(dateOf(c.at("date")), lang);
    EXPECT_EQ(text, str(c.at("text")));
    // What the picker writes reads back as the chosen day in that language.
    EXPECT_EQ(toStoredDate(text, lang), str(c.at("date")));
  }
}

}  // namespace
}  // namespace veldo::i18n
