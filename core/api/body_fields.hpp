#pragma once
// Reading the fields of an operation's body as the page sends them: numbers arrive as
// JSON numbers or as the text the user typed (local digits, "٫", separators), dates as
// typed in the language's calendar. Each handler says what a field is (an amount, a
// quantity, a name, a note) and the reader enforces the bounds of that kind; a field that
// cannot be accepted throws FieldRefused, which Registry::call answers with ok:false and
// the message, so nothing is written.
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::api {

// The bounds of what an operation accepts from the page.
inline constexpr double kMaxAmount = 1e12;                // money amounts and prices
inline constexpr double kMaxQuantity = 1e12;              // quantities and stock levels
inline constexpr double kMaxNumber = 9007199254740991.0;  // any other number: whole numbers stay exact
inline constexpr std::size_t kMaxNameChars = 200;         // names (products, persons, accounts, …)
inline constexpr std::size_t kMaxNoteChars = 4000;        // notes and descriptions
// A stored interface preference (saved views, column choices, recent lists) as JSON text.
inline constexpr std::size_t kMaxPrefBytes = 64 * 1024;

// A field an operation refuses; the message is in the current language.
class FieldRefused : public std::exception {
 public:
  explicit FieldRefused(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// The messages of the readers, for handlers that check a value of their own.
std::string notNumberMessage(std::string_view field, std::string_view typed);
std::string tooLargeMessage(std::string_view field, double limit);
std::string tooLongMessage(std::string_view field, std::size_t maxChars);

// The number of a value as the page sends it: a JSON number as it is, a text through
// i18n::readTypedNumber; 0 when the value is absent, null or a blank text. Refused when
// a text is not a number or the magnitude is above `limit`.
double inputNumber(const Json* value, std::string_view field, double limit = kMaxNumber);
// Refused when the text is longer than `maxChars` code points.
void checkLength(std::string_view text, std::string_view field, std::size_t maxChars);

// A text field; a number is given as its plain text; "" when absent or of another kind.
std::string bodyText(const JsonObject& body, std::string_view field);
// A name or a note: bodyText, refused beyond kMaxNameChars or kMaxNoteChars.
std::string bodyName(const JsonObject& body, std::string_view field);
std::string bodyNote(const JsonObject& body, std::string_view field);
// A number field (inputNumber with kMaxNumber), an amount or price (kMaxAmount) and a
// quantity (kMaxQuantity).
double bodyNumber(const JsonObject& body, std::string_view field);
double bodyAmount(const JsonObject& body, std::string_view field);
double bodyQuantity(const JsonObject& body, std::string_view field);
// True only for the JSON value true.
bool bodyFlag(const JsonObject& body, std::string_view field);

}  // namespace veldo::api
