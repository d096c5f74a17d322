#pragma once
// JSON values and their texts. Texts are written the way the interface's JSON.stringify
// writes them (shortest numbers without exponent below 1e21, keys in their order, no
// blanks), so a text read and written again by either side stays byte-identical.
#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace veldo {

using Json = boost::json::value;
using JsonObject = boost::json::object;
using JsonArray = boost::json::array;

// The JSON text of a value.
std::string toJsonText(const Json& value);
void appendJsonText(std::string& out, const Json& value);
void appendJsonString(std::string& out, std::string_view s);

// A number as JavaScript writes it (1, 0.1, 1e+21, -2.5e-7); non-finite gives "null".
std::string jsNumberText(double v);

// Parses a JSON text; nothing when it is not valid JSON.
std::optional<Json> parseJsonText(std::string_view text);

// Small accessors that never throw.
std::string_view jsonString(const JsonObject& o, std::string_view key);
std::optional<double> jsonNumber(const Json& v);
double jsonNumberOr(const JsonObject& o, std::string_view key, double fallback);

}  // namespace veldo
