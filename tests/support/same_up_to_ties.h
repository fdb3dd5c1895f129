#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace msgbridge::testing {

// Two fetches ordered by date agree when they hold the same dates in the
// same order and, for each date, the same entries in some order: a store
// fixes no order among equal dates. When the list was cut (cut), the last
// run of a date may have kept either of its entries.
template <typename Entry, typename DateOf>
void expectSameUpToTies(const std::vector<Entry>& ours, const std::vector<Entry>& theirs, bool cut,
                        DateOf dateOf, const std::string& what) {
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  std::size_t start = 0;
  while (start < theirs.size()) {
    std::size_t end = start;
    while (end < theirs.size() && dateOf(theirs[end]) == dateOf(theirs[start])) ++end;
    for (std::size_t i = start; i < end; ++i) {
      ASSERT_EQ(dateOf(ours[i]), dateOf(theirs[i])) << what << ", entry " << i;
    }
    if (!(cut && end == theirs.size())) {
      std::vector<Entry> a(ours.begin() + start, ours.begin() + end),
          b(theirs.begin() + start, theirs.begin() + end);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b) << what << ", entries " << start << " to " << end;
    }
    start = end;
  }
}

}  // namespace msgbridge::testing
