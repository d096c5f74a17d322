/*
 * Turns the loosely typed fields of a request body into bounded numbers, texts and flags. The
 * number readers share one conversion and differ in their limit; the text readers share one
 * extraction and add a length check. A refusal is thrown with a message already in the current
 * language, so handlers need no error path of their own for it.
 */
#include "core/api/body_fields.hpp"

#include <cmath>
#include <utility>

#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::api {

namespace {

// "Qty: " before a message when the field has a label in the catalog.
std::string labelled(std::string_view field, std::string message) {
  std::string key = "input.fields." + std::string(field);
  // Looked up at each call, so the label follows the current language; a field without a text
  // label gets the bare message.
  const Json* label = i18n::catalogValue(i18n::currentLang(), key);
  if (!label || !label->is_string()) return message;
  return std::string(label->get_string()) + ": " + message;
}

// Counts no further than stopAfter + 1, which is enough to tell that a text is too long: with 200
// the loop ends at 201, however long the text is.
std::size_t codePoints(std::string_view text, std::size_t stopAfter) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size() && n <= stopAfter; ++n) i18n::nextCodePoint(text, i);
  return n;
}

// The start of a long typed text, for a message.
std::string shownPart(std::string_view typed) {
  // Cuts after 24 code points rather than bytes, so a multi-byte letter is not split; the ellipsis
  // appears only when something was left out.
  std::string_view t = i18n::trimSpace(typed);
  std::size_t i = 0, n = 0;
  while (i < t.size() && n < 24) i18n::nextCodePoint(t, i), ++n;
  return std::string(t.substr(0, i)) + (i < t.size() ? "…" : "");
}

}  // namespace

std::string notNumberMessage(std::string_view field, std::string_view typed) {
  return labelled(field, i18n::fill(i18n::t("input.notNumber"), {{"v", shownPart(typed)}}));
}

std::string tooLargeMessage(std::string_view field, double limit) {
  return labelled(field, i18n::fill(i18n::t("input.tooLarge"), {{"n", i18n::formatNumber(limit)}}));
}

std::string tooLongMessage(std::string_view field, std::size_t maxChars) {
  return labelled(field,
                  i18n::fill(i18n::t("input.tooLong"), {{"n", i18n::formatNumber(static_cast<double>(maxChars))}}));
}

// Absent and blank values return before the limit is checked. The sign is kept, so a handler that
// cannot take negatives must check for them itself.
double inputNumber(const Json* value, std::string_view field, double limit) {
  if (!value || value->is_null()) return 0;
  double n = 0;
  if (value->is_string()) {
    std::string_view typed = value->get_string();
    std::string_view t = i18n::trimSpace(typed);
    // A lone decimal mark is what the number input holds while a fraction is begun.
    if (t.empty() || t == "." || t == "٫") return 0;
    auto read = i18n::readTypedNumber(typed);
    if (!read) throw FieldRefused(notNumberMessage(field, typed));
    n = *read;
  } else if (auto j = jsonNumber(*value)) {
    n = *j;
  } else {
    throw FieldRefused(labelled(field, i18n::t("errors.badRequest")));  // a list, a flag: not a typed value
  }
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // too. A value equal to the limit passes.
  if (!(std::fabs(n) <= limit)) throw FieldRefused(tooLargeMessage(field, limit));
  return n;
}

// With a limit of 200, a text of 200 two-byte letters has 400 bytes, so it is counted and then
// accepted.
void checkLength(std::string_view text, std::string_view field, std::size_t maxChars) {
  // Bytes bound code points from above: most texts need no count at all.
  if (text.size() > maxChars && codePoints(text, maxChars) > maxChars)
    throw FieldRefused(tooLongMessage(field, maxChars));
}

std::string bodyText(const JsonObject& body, std::string_view field) {
  if (const auto* v = body.if_contains(field)) {
    if (v->is_string()) return std::string(v->get_string());
    if (auto n = jsonNumber(*v)) return i18n::numberText(*n);
  }
  return {};
}

// A name that is too long is refused whole, not cut, so the user's text is not shortened silently.
std::string bodyName(const JsonObject& body, std::string_view field) {
  std::string text = bodyText(body, field);
  checkLength(text, field, kMaxNameChars);
  return text;
}

std::string bodyNote(const JsonObject& body, std::string_view field) {
  std::string text = bodyText(body, field);
  checkLength(text, field, kMaxNoteChars);
  return text;
}

double bodyNumber(const JsonObject& body, std::string_view field) {
  return inputNumber(body.if_contains(field), field, kMaxNumber);
}

double bodyAmount(const JsonObject& body, std::string_view field) {
  return inputNumber(body.if_contains(field), field, kMaxAmount);
}

double bodyQuantity(const JsonObject& body, std::string_view field) {
  return inputNumber(body.if_contains(field), field, kMaxQuantity);
}

bool bodyFlag(const JsonObject& body, std::string_view field) {
  const auto* v = body.if_contains(field);
  return v && v->is_bool() && v->get_bool();
}

}  // namespace veldo::api
