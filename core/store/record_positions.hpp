#pragma once
// Positions of the rows of an entity store. Rows are spaced kPositionGap apart so that a
// whole-list write can slip records between others without moving them.
#include <cstdint>
#include <optional>
#include <vector>

namespace veldo::store {

inline constexpr std::int64_t kPositionGap = 1024;

// Positions for a list written whole, given the current position of each element of the
// new list (none for a new record). The longest run of records that are still in order
// keeps its positions; every other record is placed between its kept neighbours. Nothing
// when some gap is too narrow: the caller then renumbers with evenPositions.
std::optional<std::vector<std::int64_t>> placePositions(const std::vector<std::optional<std::int64_t>>& current);

// 0, gap, 2 × gap, ...
std::vector<std::int64_t> evenPositions(std::size_t count);

}  // namespace veldo::store
