/*
 * Writes JSON values in JavaScript's form and reads texts and fields back through Boost.JSON. The
 * writer walks a value recursively and appends to one string, so nested values need no strings of
 * their own; numbers and strings go through their own helpers. On the reading side a bad text, a
 * missing field or a wrong type comes back as an empty result or the caller's fallback.
 */
#include "core/store/json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace veldo {

std::string jsNumberText(double v) {
  if (!std::isfinite(v)) return "null";
  if (v == 0) return "0";  // also -0, as JavaScript writes it
  char sci[64];
  // Without a precision to_chars gives the fewest digits that read back as the same double; the
  // code below only places the point.
  auto res = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  std::string s(sci, res.ptr);
  // s looks like "-1.2345e+05": split into sign, digits and exponent.
  bool neg = s[0] == '-';
  if (neg) s.erase(0, 1);
  auto e = s.find('e');
  std::string mant = s.substr(0, e);
  int exp10 = std::stoi(s.substr(e + 1));
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  int k = static_cast<int>(digits.size());
  int n = exp10 + 1;  // position of the decimal point after the first n digits
  std::string out = neg ? "-" : "";
  // 1500 has digits 15, k = 2 and n = 4, so two zeros follow.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    // 12.5 has digits 125 and n = 2, which gives 12, the point and 5.
    out += digits.substr(0, static_cast<size_t>(n));
    out += '.';
    out += digits.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    // 0.00015 has digits 15 and n = -3, so three zeros stand between the point and the digits.
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out += digits;
  } else {
    // 2.5e-7 has n = -6 and 1e+21 has n = 22, the first values past either end of the plain forms.
    out += digits[0];
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += (n - 1 >= 0) ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

void appendJsonString(std::string& out, std::string_view s) {
  out += '"';
  // Runs of characters that need no escape are copied whole.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // As a signed char, the bytes of non-ASCII UTF-8 text would be negative and be taken for
    // control characters.
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      }
    }
  }
  out.append(s.data() + plain, s.size() - plain);
  out += '"';
}

namespace {
template <typename Int>
void appendInteger(std::string& out, Int v) {
  // The longest 64-bit integer, sign included, takes 20 characters.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}
}  // namespace

void appendJsonText(std::string& out, const Json& value) {
  switch (value.kind()) {
    case boost::json::kind::null: out += "null"; break;
    case boost::json::kind::bool_: out += value.get_bool() ? "true" : "false"; break;
    case boost::json::kind::int64: appendInteger(out, value.get_int64()); break;
    case boost::json::kind::uint64: appendInteger(out, value.get_uint64()); break;
    case boost::json::kind::double_: out += jsNumberText(value.get_double()); break;
    case boost::json::kind::string: appendJsonString(out, value.get_string()); break;
    case boost::json::kind::array: {
      out += '[';
      bool first = true;
      for (const auto& v : value.get_array()) {
        if (!first) out += ',';
        first = false;
        appendJsonText(out, v);
      }
      out += ']';
      break;
    }
    case boost::json::kind::object: {
      out += '{';
      bool first = true;
      for (const auto& kv : value.get_object()) {
        if (!first) out += ',';
        first = false;
        appendJsonString(out, kv.key());
        out += ':';
        appendJsonText(out, kv.value());
      }
      out += '}';
      break;
    }
  }
}

std::string toJsonText(const Json& value) {
  std::string out;
  appendJsonText(out, value);
  return out;
}

std::optional<Json> parseJsonText(std::string_view text) {
  boost::json::error_code ec;
  boost::json::parse_options opt;
  // Text nested deeper than this counts as an error and gives nothing, like invalid JSON.
  opt.max_depth = 64;
  Json v = boost::json::parse(text, ec, {}, opt);
  if (ec) return std::nullopt;
  return v;
}

// The view points into the object's own string, so it holds only while that value stays unchanged.
// A missing key, another type and an empty string look the same to the caller.
std::string_view jsonString(const JsonObject& o, std::string_view key) {
  auto it = o.find(key);
  if (it == o.end() || !it->value().is_string()) return {};
  return it->value().get_string();
}

std::optional<double> jsonNumber(const Json& v) {
  if (v.is_double()) return v.get_double();
  if (v.is_int64()) return static_cast<double>(v.get_int64());
  if (v.is_uint64()) return static_cast<double>(v.get_uint64());
  return std::nullopt;
}

double jsonNumberOr(const JsonObject& o, std::string_view key, double fallback) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  auto n = jsonNumber(it->value());
  return n ? *n : fallback;
}

}  // namespace veldo
