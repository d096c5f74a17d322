#pragma once
// Reading the fields of an operation's body as the page sends them: numbers arrive as
// JSON numbers or as the text the user typed (local digits, "٫", separators).
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::api {

// A text field; a number is given as its plain text; "" when absent or of another kind.
std::string bodyText(const JsonObject& body, std::string_view field);
// A number field, typed text read as the number inputs read it (a leading "-" kept);
// 0 when absent, unreadable or not finite.
double bodyNumber(const JsonObject& body, std::string_view field);
// True only for the JSON value true.
bool bodyFlag(const JsonObject& body, std::string_view field);

}  // namespace veldo::api
