#pragma once
// The header clock: today's date in the language's calendar, a bullet and the local
// time as hh:mm:ss, in the language's digits ("۱۴۰۲/۱۲/۱۱ • ۰۸:۱۵:۳۰").
#include <cstdint>
#include <string>

#include "core/i18n/messages.hpp"

namespace veldo::shell {

// The text for a moment (milliseconds since 1970 UTC) in local time. Empty when the
// moment cannot be turned into a local date.
std::string clockText(i18n::Lang lang, std::int64_t ms);
// The text for now in the current language.
std::string clockText();

}  // namespace veldo::shell
