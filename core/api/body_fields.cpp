#include "core/api/body_fields.hpp"

#include <cmath>

#include "core/i18n/input_format.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::api {

std::string bodyText(const JsonObject& body, std::string_view field) {
  if (const auto* v = body.if_contains(field)) {
    if (v->is_string()) return std::string(v->get_string());
    if (auto n = jsonNumber(*v)) return i18n::numberText(*n);
  }
  return {};
}

double bodyNumber(const JsonObject& body, std::string_view field) {
  const auto* v = body.if_contains(field);
  if (!v) return 0;
  if (v->is_string()) {
    std::string_view typed = v->get_string();
    bool negative = i18n::trimSpace(typed).starts_with('-');
    double n = i18n::numberOfText(i18n::numberInputRead(typed, i18n::NumberMode::Decimal));
    if (!std::isfinite(n)) return 0;
    return negative ? -n : n;
  }
  auto n = jsonNumber(*v);
  return n && std::isfinite(*n) ? *n : 0;
}

bool bodyFlag(const JsonObject& body, std::string_view field) {
  const auto* v = body.if_contains(field);
  return v && v->is_bool() && v->get_bool();
}

}  // namespace veldo::api
