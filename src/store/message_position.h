#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <compare>
#include <cstdint>
#include <limits>

namespace msgbridge {

// Where a message stands in its conversation: its date (store time), then
// its key, which no two messages share. The order is total, so a page can
// end between two messages of the same date and the next begin exactly
// after it.
struct MessagePosition {
  std::int64_t date = 0;
  std::int64_t id = 0;

  friend auto operator<=>(const MessagePosition&, const MessagePosition&) = default;

  // After every message the store can hold: the newest end.
  static constexpr MessagePosition newestEnd() {
    return {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()};
  }
  // Before every message the store can hold: the oldest end.
  static constexpr MessagePosition oldestEnd() {
    return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()};
  }
  // After every message dated at or before the time, before any dated later.
  static constexpr MessagePosition endOf(std::int64_t date) {
    return {date, std::numeric_limits<std::int64_t>::max()};
  }
};

}  // namespace msgbridge
