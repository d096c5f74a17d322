/*
 * Serves calendar names from constant tables, so the returned views and the array reference stay
 * valid for the whole run. Lookups of a single name check their index first and give an empty view
 * outside the table. Where a language is passed, Persian and Arabic are tested for and English is
 * what remains.
 */
#include "core/i18n/calendar_names.hpp"

namespace veldo::i18n {
namespace {

using Months = std::array<std::string_view, 12>;

constexpr Months kJalaliFa = {"فروردین", "اردیبهشت", "خرداد", "تیر", "مرداد", "شهریور",
                              "مهر",     "آبان",     "آذر",   "دی",  "بهمن",  "اسفند"};
constexpr Months kJalaliAr = {"فروردين", "أرديبهشت", "خرداد", "تير", "مرداد", "شهريور",
                              "مهر",     "آبان",     "آذر",   "دي",  "بهمن",  "إسفند"};
constexpr Months kJalaliEn = {"Far", "Ord", "Kho", "Tir", "Mor", "Shr", "Meh", "Aba", "Aza", "Dey", "Bah", "Esf"};
constexpr Months kGregorianAr = {"يناير", "فبراير", "مارس",   "أبريل",  "مايو",   "يونيو",
                                 "يوليو", "أغسطس",  "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};
constexpr Months kGregorianEn = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Saturday comes first, as in the head tables below, so one column index fits them all.
constexpr std::array<std::string_view, 7> kWeekdaysAr = {"السبت",    "الأحد",  "الاثنين", "الثلاثاء",
                                                         "الأربعاء", "الخميس", "الجمعة"};
constexpr std::array<std::string_view, 7> kHeadsFa = {"ش", "ی", "د", "س", "چ", "پ", "ج"};
constexpr std::array<std::string_view, 7> kHeadsAr = {"س", "ح", "ن", "ث", "ر", "خ", "ج"};
constexpr std::array<std::string_view, 7> kHeadsEn = {"Sa", "Su", "Mo", "Tu", "We", "Th", "Fr"};

// Months count from 1 and the array from 0: month 1 reads names[0], month 12 reads names[11], and
// 0 or 13 never reaches the array.
std::string_view month(const Months& names, int m) { return m >= 1 && m <= 12 ? names[m - 1] : ""; }

}  // namespace

std::string_view jalaliMonthFa(int m) { return month(kJalaliFa, m); }
std::string_view jalaliMonthAr(int m) { return month(kJalaliAr, m); }
std::string_view jalaliMonthEn(int m) { return month(kJalaliEn, m); }
std::string_view jalaliMonthName(Lang lang, int m) {
  return lang == Lang::fa ? jalaliMonthFa(m) : lang == Lang::ar ? jalaliMonthAr(m) : jalaliMonthEn(m);
}
std::string_view gregorianMonthAr(int m) { return month(kGregorianAr, m); }
std::string_view gregorianMonthEn(int m) { return month(kGregorianEn, m); }
// Columns already count from 0, so the index is used without the shift that months need.
std::string_view arabicWeekday(int column) { return column >= 0 && column < 7 ? kWeekdaysAr[column] : ""; }

const std::array<std::string_view, 7>& weekdayHeads(Lang lang) {
  return lang == Lang::fa ? kHeadsFa : lang == Lang::ar ? kHeadsAr : kHeadsEn;
}

}  // namespace veldo::i18n
