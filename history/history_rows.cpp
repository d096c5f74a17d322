#include "history/history_rows.hpp"

#include <algorithm>

#include "core/i18n/dates.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::history {

std::string joinedSearch(std::string_view note, std::string_view invoiceNo, std::uint16_t* noteLength) {
  // searchText of "note invoice" is the two search texts joined by one blank: it trims
  // and folds runs of blanks, so the blank between them survives only when both have text.
  std::string n = i18n::searchText(note), v = i18n::searchText(invoiceNo);
  if (n.size() > 0xFFFF) n.resize(0xFFFF);
  if (noteLength) *noteLength = static_cast<std::uint16_t>(n.size());
  if (!n.empty() && !v.empty()) n += ' ';
  n += v;
  return n;
}

std::int32_t dayNumber(std::string_view date) {
  auto d = i18n::readJalali(date);
  if (!d) return 0;
  return d->year * 10000 + d->month * 100 + d->day;
}

RowFields transactionFields(const records::Transaction& t) {
  RowFields f;
  f.identity = t.id;
  f.createdAt = t.createdAt;
  f.productId = t.productId;
  if (t.isOut()) f.flags |= kRowOut;
  if (t.refunded) f.flags |= kRowRefunded;
  if (!i18n::trimSpace(t.money.person).empty()) f.flags |= kRowPerson;
  f.qty = t.qty;
  f.amount = i18n::round2(t.money.amount);
  f.discount = i18n::round2(t.money.discount);
  f.tax = i18n::round2(t.money.tax);
  f.returnedQty = t.returnedQty;
  f.day = dayNumber(t.jalaliDate);
  f.search = joinedSearch(t.description, t.invoiceNo, &f.noteLength);
  return f;
}

}  // namespace veldo::history
