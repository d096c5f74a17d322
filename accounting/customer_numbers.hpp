#pragma once
// Customer (membership) numbers of the persons store: whole numbers from 100 up, unique
// in the store. Every save of the persons renumbers them, so a list put together by
// hand, by an old version or by two devices each giving out the same number ends up
// with one number per person again.
#include <optional>
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::accounting {

inline constexpr double kFirstCustomerNo = 100;
// The largest number taken: twelve digits, far inside what a double and the JSON
// integers hold exactly, so a number is never rounded or wrapped.
inline constexpr double kLastCustomerNo = 999999999999;

// The whole part of the person's `customerNo` when it is a finite number up to
// kLastCustomerNo; nothing else.
std::optional<double> customerNoOf(const JsonObject& person);

// A customer number as typed (any digits, thousands marks): nothing when the text is
// blank; otherwise the number, or the message refusing it when it is not a whole number
// from kFirstCustomerNo to kLastCustomerNo. A typed number is never replaced by another.
struct TypedCustomerNo {
  std::optional<double> number;
  std::string error;
};
TypedCustomerNo readTypedCustomerNo(std::string_view typed);

// Whether the person holds a number of at least 100 (repeats not considered).
bool hasCustomerNo(const JsonObject& person);

// The largest whole customerNo among the persons (99 when none is larger), plus 1: an
// empty store gives 100.
double nextCustomerNo(const JsonArray& persons);

// Walks the persons in stored order: the first holder of a whole number of at least 100
// keeps it (120.0 is stored back as 120); a person whose number is missing, below 100 or
// already taken gets the next free number above the highest one. Elements that are not
// objects are kept as they are.
JsonArray renumberCustomers(JsonArray persons);

}  // namespace veldo::accounting
