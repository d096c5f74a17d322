/*
 * Turns one stored record into signed, dated amounts for a party. partyMoves picks a branch by
 * store name, reads the record into its struct and feeds signed amounts to a local Moves
 * collector, which trims the person once, normalises the dates and converts amounts to whole
 * cents. The activity functions look at the date alone, whatever the amount, and return it as
 * stored. A store name without a branch gives an empty result on either path.
 */
#include "accounting/party_moves.hpp"

#include <algorithm>
#include <cmath>

#include "accounting/credit_records.hpp"
#include "accounting/debt_record.hpp"
#include "accounting/money.hpp"
#include "accounting/payment_record.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/jalali.hpp"
#include "core/i18n/utf8.hpp"
#include "core/records/transaction.hpp"

namespace veldo::accounting {

namespace {

std::string trimmed(std::string_view person) { return std::string(i18n::trimSpace(person)); }

// The credit part of an amount: what the cash (held between 0 and the amount) left open.
double creditOf(double amount, double cash) { return subMoney(amount, std::clamp(cash, 0.0, std::max(amount, 0.0))); }

class Moves {
 public:
  explicit Moves(std::string person) : person_(trimmed(person)) {}
  void add(std::string_view date, double delta) {
    // Written as !(x > 0) so that NaN is dropped along with amounts that round to zero.
    if (!(money(std::fabs(delta)) > 0)) return;
    // A date that readJalali rejects becomes empty text here, so raw unreadable text never ends up
    // as a day.
    std::string day = i18n::readJalali(date) ? i18n::normalizeDate(date) : std::string();
    // Rounded rather than cut off: 0.29 * 100 is 28.999999999999996 in floating point and must
    // give 29 cents.
    auto cents = static_cast<std::int64_t>(std::llround(money(delta) * 100));
    if (cents != 0) out_.push_back({person_, std::move(day), cents});
  }
  std::vector<PartyMove> take() { return std::move(out_); }

 private:
  std::string person_;
  std::vector<PartyMove> out_;
};

}  // namespace

std::vector<PartyMove> transactionMoves(const records::Transaction& t) {
  if (t.refunded) return {};
  Moves m(t.money.person);
  // With amount 100 and cash 30 the credit is 70; cash 150 is held to 100, which leaves 0 and no
  // move.
  double c = creditOf(money(t.money.amount), money(t.money.cash));
  if (c > 0) m.add(t.jalaliDate, t.isIn() ? -c : c);
  return m.take();
}

std::optional<std::pair<std::string, std::string>> transactionActivity(const records::Transaction& t) {
  if (t.jalaliDate.empty()) return std::nullopt;
  return std::make_pair(trimmed(t.money.person), t.jalaliDate);
}

std::vector<PartyMove> partyMoves(std::string_view store, const JsonObject& r) {
  if (store == "transactions") return transactionMoves(records::readTransaction(r));
  if (store == "service_sales") {
    ServiceSaleRecord s = readServiceSale(r);
    Moves m(s.person);
    double c = creditOf(s.amount, s.cash);
    if (c > 0) m.add(s.jalaliDate, c);
    return m.take();
  }
  if (store == "payments") {
    PaymentRecord p = readPayment(r);
    Moves m(p.person);
    if (p.amount > 0) m.add(p.jalaliDate, p.pay ? p.amount : -p.amount);
    return m.take();
  }
  if (store == "debts") {
    DebtRecord d = readDebt(r);
    Moves m(d.person);
    if (d.amount > 0) m.add(d.jalaliDate, d.payable ? -d.amount : d.amount);
    return m.take();
  }
  if (store == "cheques") {
    ChequeRecord c = readCheque(r);
    Moves m(c.person);
    if (!(c.amount > 0)) return {};
    // An issued cheque of 500 moves +500 on its date. If it bounced, -500 on the due date brings
    // the sum back to 0. If it was recovered, +500 on the recovery date follows and the sum is 500
    // again. A recovered cheque without a recovery date keeps just the first move, which gives the
    // same sum.
    double sign = c.issued ? 1 : -1;
    m.add(c.jalaliDate, sign * c.amount);
    if (c.status == "bounced") m.add(c.dueDate, -sign * c.amount);
    if (c.status == "recovered" && !c.recoveredAt.empty()) {
      m.add(c.dueDate, -sign * c.amount);
      m.add(c.recoveredAt, sign * c.amount);
    }
    return m.take();
  }
  if (store == "installments") {
    InstallmentRecord i = readInstallment(r);
    Moves m(i.person);
    if (i.grand > 0) m.add(i.jalaliDate, i.payable ? -i.grand : i.grand);
    return m.take();
  }
  return {};
}

std::optional<std::pair<std::string, std::string>> partyActivity(std::string_view store, const JsonObject& r) {
  if (store == "transactions") return transactionActivity(records::readTransaction(r));
  std::string person, date;
  if (store == "payments") {
    PaymentRecord p = readPayment(r);
    person = std::move(p.person);
    date = std::move(p.jalaliDate);
  } else if (store == "debts") {
    DebtRecord d = readDebt(r);
    person = std::move(d.person);
    date = std::move(d.jalaliDate);
  } else {
    return std::nullopt;
  }
  if (date.empty()) return std::nullopt;
  return std::make_pair(trimmed(person), std::move(date));
}

}  // namespace veldo::accounting
