#pragma once
// Month and weekday names. Months are numbered 1 to 12; an index outside gives "".
// Weekday columns run from Saturday (0) to Friday (6).
#include <array>
#include <string_view>

#include "core/i18n/messages.hpp"

namespace veldo::i18n {

std::string_view jalaliMonthFa(int month);  // فروردین …
std::string_view jalaliMonthAr(int month);  // فروردين … (Arabic-language reports)
std::string_view jalaliMonthEn(int month);  // Far, Ord, … Esf (short, for English charts)
// The Jalali month's name in the language: Persian, its Arabic spelling, or English short.
std::string_view jalaliMonthName(Lang lang, int month);
std::string_view gregorianMonthAr(int month);  // يناير …
std::string_view gregorianMonthEn(int month);  // Jan …
std::string_view arabicWeekday(int column);    // السبت …
// The date picker's column heads: ش ی د س چ پ ج / س ح ن ث ر خ ج / Sa Su Mo Tu We Th Fr.
const std::array<std::string_view, 7>& weekdayHeads(Lang lang);

}  // namespace veldo::i18n
