/*
 * Works out row positions for a rewritten list so that as few rows as possible move.
 * longestOrderedRun marks the records that may stay; placePositions copies their positions and
 * fills each stretch between them with new ones. When a stretch has too few free integers it gives
 * up, and evenPositions serves to number the whole list afresh.
 */
#include "core/store/record_positions.hpp"

#include <algorithm>

namespace veldo::store {

namespace {

// Marks the elements of the longest strictly increasing run of current positions.
std::vector<bool> longestOrderedRun(const std::vector<std::optional<std::int64_t>>& current) {
  // For 0, 3072, 1024, 2048 the run is 0, 1024, 2048, so only the second element moves, to 512.
  const std::size_t n = current.size();
  std::vector<bool> keep(n, false);
  std::vector<std::size_t> tails;  // tails[k]: element ending the best run of length k + 1
  std::vector<std::ptrdiff_t> previous(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    if (!current[i]) continue;
    std::int64_t value = *current[i];
    // Positions along tails ascend, which allows the binary search. An equal value replaces its
    // like instead of extending the run, so the run stays strictly increasing.
    auto it = std::lower_bound(tails.begin(), tails.end(), value,
                               [&](std::size_t t, std::int64_t v) { return *current[t] < v; });
    std::size_t length = static_cast<std::size_t>(it - tails.begin());
    previous[i] = length > 0 ? static_cast<std::ptrdiff_t>(tails[length - 1]) : -1;
    if (it == tails.end())
      tails.push_back(i);
    else
      *it = i;
  }
  if (tails.empty()) return keep;
  // Follows the links back from the end of the longest run; -1 marks its first element.
  for (auto k = static_cast<std::ptrdiff_t>(tails.back()); k >= 0; k = previous[static_cast<std::size_t>(k)])
    keep[static_cast<std::size_t>(k)] = true;
  return keep;
}

}  // namespace

std::optional<std::vector<std::int64_t>> placePositions(const std::vector<std::optional<std::int64_t>>& current) {
  const std::size_t n = current.size();
  std::vector<bool> keep = longestOrderedRun(current);
  std::vector<std::int64_t> result(n);
  std::optional<std::int64_t> before;
  std::size_t i = 0;
  while (i < n) {
    if (keep[i]) {
      result[i] = *current[i];
      before = result[i];
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && !keep[end]) ++end;
    auto count = static_cast<std::int64_t>(end - i);
    std::optional<std::int64_t> after;
    if (end < n) after = *current[end];
    for (std::int64_t m = 0; m < count; ++m) {
      std::int64_t position;
      if (before && after) {
        std::int64_t span = *after - *before;
        // Only span - 1 integers lie strictly between the neighbours: 1024 and 1026 have room for
        // one record, not two.
        if (span - 1 < count) return std::nullopt;
        // Three records between 0 and 1024 step by 256 and land on 256, 512 and 768. The check
        // above keeps the step at 1 or more.
        position = *before + span / (count + 1) * (m + 1);
      } else if (after) {
        // Ahead of the first kept record positions run downwards and may be negative: two records
        // before 0 get -2048 and -1024.
        position = *after - kPositionGap * (count - m);
      } else if (before) {
        position = *before + kPositionGap * (m + 1);
      } else {
        // Reached only when no element had a position, so the stretch is the whole list, numbered
        // as evenPositions would.
        position = kPositionGap * m;
      }
      result[i + static_cast<std::size_t>(m)] = position;
    }
    i = end;
  }
  return result;
}

std::vector<std::int64_t> evenPositions(std::size_t count) {
  std::vector<std::int64_t> positions(count);
  for (std::size_t i = 0; i < count; ++i) positions[i] = kPositionGap * static_cast<std::int64_t>(i);
  return positions;
}

}  // namespace veldo::store
