#include "store/iso_time.h"

#include <gtest/gtest.h>

#include <climits>

namespace msgbridge {
namespace {

TEST(IsoTimeTest, Texts) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "2001-01-01T00:00:00Z"},
      {-1, "2000-12-31T23:59:59Z"},
      {86400, "2001-01-02T00:00:00Z"},
      {700000000, "2023-03-08T20:26:40Z"},
      {700000000000000000, "2023-03-08T20:26:40Z"},  // the same instant in nanoseconds
      {700000000500000000, "2023-03-08T20:26:40Z"},  // a fraction is cut
      {-appleEpoch, "1970-01-01T00:00:00Z"},
      {888624000, "2029-02-28T00:00:00Z"},
      {888624000 + 86400, "2029-03-01T00:00:00Z"},
      {99999999999, "5169-11-16T09:46:39Z"},
      {100000000000, "5169-11-16T09:46:40Z"},  // the largest value read as seconds
      {100000000001, "2001-01-01T00:01:40Z"},  // the smallest read as nanoseconds
      {INT64_MAX, "2293-04-11T23:47:16Z"},
      // Only negative values, read as seconds, reach before year 1: the text
      // clamps to the first second of year 1.
      {-63113904000, "0001-01-01T00:00:00Z"},
      {-63113904001, "0001-01-01T00:00:00Z"},
      {INT64_MIN, "0001-01-01T00:00:00Z"},
  };
  for (const auto& [timestamp, text] : cases) EXPECT_EQ(isoTime(timestamp), text) << timestamp;
}

}  // namespace
}  // namespace msgbridge
