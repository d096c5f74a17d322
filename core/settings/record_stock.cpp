#include "core/settings/record_stock.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <cstdint>
#include <string>

namespace veldo::settings {

namespace {

namespace json = boost::json;
using ec_t = boost::system::error_code;

// Follows the parse only as far as the top-level `stock` value; returning false from a
// callback ends the parse early once it is known.
struct StockHandler {
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  int depth = 0;
  bool topIsObject = false;
  bool atStock = false;  // the next value is the top-level `stock`
  bool done = false;
  std::optional<double> stock;
  std::string key;

  // A value at the top level of the record: when it is `stock`, the answer is known.
  bool value(std::optional<double> v) {
    if (depth == 1 && atStock) {
      stock = v;
      done = true;
      return false;
    }
    return true;
  }
  bool open(bool isObject) {
    if (depth == 0) topIsObject = isObject;
    if (!value(std::nullopt)) return false;
    ++depth;
    return topIsObject;
  }

  bool on_document_begin(ec_t&) { return true; }
  bool on_document_end(ec_t&) { return true; }
  bool on_array_begin(ec_t&) { return open(false); }
  bool on_array_end(std::size_t, ec_t&) { return --depth, true; }
  bool on_object_begin(ec_t&) { return open(true); }
  bool on_object_end(std::size_t, ec_t&) { return --depth, true; }
  bool on_string_part(json::string_view, std::size_t, ec_t&) { return true; }
  bool on_string(json::string_view, std::size_t, ec_t&) { return value(std::nullopt); }
  bool on_key_part(json::string_view s, std::size_t, ec_t&) {
    if (depth == 1) key.append(s.data(), s.size());
    return true;
  }
  bool on_key(json::string_view s, std::size_t, ec_t&) {
    if (depth == 1) {
      key.append(s.data(), s.size());
      atStock = key == "stock";
      key.clear();
    }
    return true;
  }
  bool on_number_part(json::string_view, ec_t&) { return true; }
  bool on_int64(std::int64_t i, json::string_view, ec_t&) { return value(static_cast<double>(i)); }
  bool on_uint64(std::uint64_t u, json::string_view, ec_t&) { return value(static_cast<double>(u)); }
  bool on_double(double d, json::string_view, ec_t&) { return value(d); }
  bool on_bool(bool, ec_t&) { return value(std::nullopt); }
  bool on_null(ec_t&) { return value(std::nullopt); }
  bool on_comment_part(json::string_view, ec_t&) { return true; }
  bool on_comment(json::string_view, ec_t&) { return true; }
};

}  // namespace

std::optional<double> stockOfRecordText(std::string_view text) {
  json::basic_parser<StockHandler> parser{json::parse_options{}};
  ec_t ec;
  parser.write_some(false, text.data(), text.size(), ec);
  const StockHandler& h = parser.handler();
  // A record the store gave back is whole JSON; a text that fails before `stock` was seen
  // has none to give.
  if (h.done) return h.stock;
  return std::nullopt;
}

}  // namespace veldo::settings
