/*
 * Plans the persons and accounts that products and transactions later point to, filling the plan's
 * vectors in index order. planPersons puts the suppliers in front and records how many there are,
 * so supplierCount splits the list for the steps that follow. Person names are drawn up front from
 * one random source, while the other random details come from a source per record. Both functions
 * date their records back from firstHistoryDay, which must be set before they run.
 */
#include <algorithm>

#include "bench/generator/persian_words.hpp"
#include "bench/generator/timeline.hpp"
#include "bench/generator/workspace_plan.hpp"

namespace veldo::bench {

namespace {

// Every combination of the two word lists in a random order; when more names are asked
// for than there are combinations, later rounds repeat them with a number (علی رضایی ۲).
std::vector<std::string> uniqueNames(std::size_t count, std::span<const std::string_view> first,
                                     std::span<const std::string_view> second, Rng& rng) {
  std::vector<std::string> pool;
  for (auto a : first)
    for (auto b : second) pool.push_back(std::string(a) + " " + std::string(b));
  shuffleList(pool, rng);
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // With a pool of 100 combinations, index 250 falls in round 250 / 100 = 2 and gets pool[50]
    // followed by the number 3.
    std::size_t round = i / pool.size();
    names.push_back(round == 0 ? pool[i]
                               : pool[i % pool.size()] + " " + words::persianNumber(static_cast<long long>(round + 1)));
  }
  return names;
}

std::string digits(Rng& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng.below(10));
  return s;
}

}  // namespace

void planPersons(WorkspacePlan& plan, const WorkspaceSize& size, std::uint64_t seed) {
  if (size.persons == 0) return;
  Rng names(seed, kPersonStream, 0);
  // One person in 25 is a supplier, and at least one is: 5,000 persons give 200 suppliers, 10
  // persons give 1.
  plan.supplierCount = std::max<std::size_t>(1, size.persons / 25);
  std::vector<std::string> supplierWordsAndNames;
  for (auto w : words::supplierWords()) supplierWordsAndNames.emplace_back(w);
  for (auto w : words::lastNames()) supplierWordsAndNames.emplace_back(w);
  // These views point into the strings of supplierWordsAndNames, which must stay unchanged while
  // they are in use.
  std::vector<std::string_view> tails(supplierWordsAndNames.begin(), supplierWordsAndNames.end());
  auto suppliers = uniqueNames(plan.supplierCount, words::supplierPrefixes(), tails, names);
  auto customers = uniqueNames(size.persons - plan.supplierCount, words::firstNames(), words::lastNames(), names);

  const std::int64_t start = dayStartMs(plan.firstHistoryDay - 60) + kOpeningMs;
  plan.persons.reserve(size.persons);
  for (std::size_t i = 0; i < size.persons; ++i) {
    // Index 0 of this stream went to the names, so person i takes index i + 1.
    Rng rng(seed, kPersonStream, i + 1);
    PersonPlan p;
    bool supplier = i < plan.supplierCount;
    p.name = supplier ? suppliers[i] : customers[i - plan.supplierCount];
    p.customerNo = static_cast<int>(100 + i);
    if (supplier)
      p.phone = "021" + digits(rng, 8);
    else if (rng.chance(0.65))
      p.phone = "09" + digits(rng, 9);
    if (rng.chance(0.08)) p.note = std::string(words::personNotes()[rng.below(words::personNotes().size())]);
    p.createdMs = start + static_cast<std::int64_t>(i) * 5 * 60'000;
    p.updatedMs = p.createdMs;
    plan.persons.push_back(std::move(p));
  }
}

void planAccounts(WorkspacePlan& plan, const WorkspaceSize& size, std::uint64_t seed) {
  const auto names = words::accountNames();
  const std::int64_t start = dayStartMs(plan.firstHistoryDay - 90) + kOpeningMs;
  for (std::size_t i = 0; i < size.accounts; ++i) {
    Rng rng(seed, kAccountStream, i);
    AccountPlan a;
    // The first account gets the first listed name and is the one drawAccount favours. Past the
    // end of the list the name carries the account's position, counted from 1.
    a.name = i < names.size() ? std::string(names[i]) : "حساب " + words::persianNumber(static_cast<long long>(i + 1));
    a.createdMs = start + static_cast<std::int64_t>(i) * 60'000;
    a.updatedMs = a.createdMs;
    a.id = planId("a", a.createdMs, rng);
    plan.accounts.push_back(std::move(a));
  }
}

}  // namespace veldo::bench
