// The three catalogs must have one tree of keys, the same shapes and the same
// placeholders, so a message never loses or gains a value in translation.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/i18n/messages.hpp"

namespace veldo::i18n {
namespace {

// Every placeholder name of a text, with how often it occurs.
std::map<std::string, int> placeholders(std::string_view text) {
  std::map<std::string, int> out;
  // The search resumes just after the opening brace, not after the closing one, so a stray brace
  // does not hide a later placeholder: in "{a {n}" the first candidate "a {n" is no word, and the
  // next round finds "n".
  for (std::size_t i = text.find('{'); i != std::string_view::npos; i = text.find('{', i + 1)) {
    std::size_t close = text.find('}', i);
    if (close == std::string_view::npos) break;
    std::string_view name = text.substr(i + 1, close - i - 1);
    // A name counts only when it is made of the letters a to z: "{n}" is taken, while "{}", "{N}"
    // and "{n1}" are passed over as plain text.
    bool word = !name.empty();
    for (char c : name) word = word && c >= 'a' && c <= 'z';
    if (word) ++out[std::string(name)];
  }
  return out;
}

// Describes a leaf's shape and placeholders, so two catalogs can be compared as texts.
void describe(const Json& v, const std::string& path, std::map<std::string, std::string>& out) {
  if (v.is_object()) {
    for (const auto& kv : v.get_object())
      describe(kv.value(), path.empty() ? std::string(kv.key()) : path + "." + std::string(kv.key()), out);
    // A group without members yields no leaf, so it gets an entry of its own; otherwise a group
    // empty in one catalog and absent from another would compare equal.
    if (v.get_object().empty()) out[path] = "empty group";
  } else if (v.is_array()) {
    // The length is recorded under the list's own path and the items under indexed paths such as
    // "tour.steps[0].t", so both a differing count and a differing item are reported.
    out[path] = "list of " + std::to_string(v.get_array().size());
    for (std::size_t i = 0; i < v.get_array().size(); ++i)
      describe(v.get_array()[i], path + "[" + std::to_string(i) + "]", out);
  } else if (v.is_string()) {
    std::string d = "text";
    // The map is sorted by name, so word order in a translation does not matter: "{o} of {n}" and
    // "{n} of {o}" both become "text {n}x1 {o}x1".
    for (const auto& [name, count] : placeholders(v.get_string())) d += " {" + name + "}x" + std::to_string(count);
    out[path] = d;
  } else {
    out[path] = "not a text";
  }
}

std::map<std::string, std::string> shapeOf(Lang lang) {
  std::map<std::string, std::string> out;
  describe(catalog(lang), "", out);
  return out;
}

TEST(Catalogs, HaveOneTreeWithTheSameShapesAndPlaceholders) {
  auto en = shapeOf(Lang::en);
  // If all the catalogs came back empty, the loops below would pass without comparing anything.
  ASSERT_GT(en.size(), 200u);
  for (Lang lang : {Lang::fa, Lang::ar}) {
    auto other = shapeOf(lang);
    for (const auto& [path, shape] : en) {
      auto it = other.find(path);
      if (it == other.end())
        ADD_FAILURE() << path << " missing in " << langCode(lang);
      else
        EXPECT_EQ(it->second, shape) << path << " in " << langCode(lang);
    }
    // The loop above walks the English paths and cannot notice a key that only the translation
    // has; this one covers that direction.
    for (const auto& [path, shape] : other)
      if (!en.count(path)) ADD_FAILURE() << path << " only in " << langCode(lang);
  }
}

TEST(Catalogs, LeavesAreNonEmptyTextsWithEachPlaceholderAtMostOnce) {
  for (Lang lang : {Lang::fa, Lang::en, Lang::ar}) {
    for (const auto& [path, shape] : shapeOf(lang)) {
      EXPECT_NE(shape, "not a text") << path;
      EXPECT_EQ(shape.find("}x2"), std::string::npos) << path << " in " << langCode(lang);
      if (shape.rfind("text", 0) == 0) {
        // Only paths without an index are looked up, so texts inside lists are checked for their
        // placeholders but not for being empty.
        const Json* leaf = path.find('[') == std::string::npos ? catalogValue(lang, path) : nullptr;
        if (leaf) {
          EXPECT_FALSE(leaf->get_string().empty()) << path << " in " << langCode(lang);
        }
      }
    }
  }
}

TEST(Catalogs, GuidedTourHasNineTitledSteps) {
  for (Lang lang : {Lang::fa, Lang::en, Lang::ar}) {
    const Json* steps = catalogValue(lang, "tour.steps");
    // These checks stop the test at once, because the lines after them dereference the pointer and
    // index the list.
    ASSERT_TRUE(steps && steps->is_array());
    ASSERT_EQ(steps->get_array().size(), 9u);
    for (const Json& s : steps->get_array()) {
      ASSERT_TRUE(s.is_object());
      EXPECT_TRUE(s.get_object().contains("t") && s.get_object().contains("d"));
    }
  }
  EXPECT_EQ(catalogValue(Lang::en, "tour.steps")->get_array()[6].at("t").get_string(), "Outflows: the sales cycle");
}

TEST(Messages, LookUpTextsByDottedKeys) {
  EXPECT_EQ(t(Lang::en, "app.title"), "Veldo");
  EXPECT_EQ(t(Lang::fa, "app.title"), "ولدو");
  EXPECT_EQ(t(Lang::en, "errors.unknownOperation"), "Unknown operation.");
  // A missing key, a group or a list gives the key itself.
  EXPECT_EQ(t(Lang::en, "app.nope"), "app.nope");
  EXPECT_EQ(t(Lang::en, "app"), "app");
  EXPECT_EQ(t(Lang::en, "tour.steps"), "tour.steps");
  // Here the path runs on through a text, which has no members to descend into.
  EXPECT_EQ(t(Lang::en, "app.title.more"), "app.title.more");
  EXPECT_EQ(t(Lang::en, ""), "");
}

TEST(Messages, CurrentLanguageDecidesTheCatalog) {
  // The current language is shared by the whole process and is put back for later tests. The
  // checks in between use EXPECT, which carries on after a failure, so the restore still runs.
  Lang before = currentLang();
  setCurrentLang(Lang::ar);
  EXPECT_EQ(t("undo.undoBtn"), "تراجع");
  // Compares addresses: the catalog of the current language must be the same object, not an equal
  // copy.
  EXPECT_EQ(&catalog(), &catalog(Lang::ar));
  setCurrentLang(before);
  EXPECT_TRUE(isRtl(Lang::fa) && isRtl(Lang::ar) && !isRtl(Lang::en));
  EXPECT_TRUE(usesLocalDigits(Lang::ar) && !usesLocalDigits(Lang::en));
  EXPECT_EQ(parseLang("fa"), Lang::fa);
  EXPECT_FALSE(parseLang("FA"));
  EXPECT_FALSE(parseLang(""));
}

TEST(Messages, FillSubstitutesNamedPlaceholdersOnce) {
  EXPECT_EQ(fill(t(Lang::en, "settings.whDeleteConfirm"), {{"n", "Shop 2"}}),
            "Permanently delete “Shop 2” with all of its data?");
  EXPECT_EQ(fill("{o} overdue and {n} near", {{"n", "3"}, {"o", "1"}}), "1 overdue and 3 near");
  // A value holding braces is not filled again; unknown names and stray braces stay.
  EXPECT_EQ(fill("{n} and {name}", {{"n", "{name}"}, {"name", "x"}}), "{name} and x");
  EXPECT_EQ(fill("{q} {n", {{"n", "1"}}), "{q} {n");
}

}  // namespace
}  // namespace veldo::i18n
