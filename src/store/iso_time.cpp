#include "store/iso_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace msgbridge {
namespace {

// Larger timestamps count nanoseconds: as seconds they would lie more than
// 3000 years after 2001, as nanoseconds 100000000001 is 100 s after it.
constexpr std::int64_t mostSeconds = 100000000000;

// The reply form has a four-digit year, so instants outside years 0001 to
// 9999 are clamped to the first or last second of that range: the text keeps
// its shape for every 64-bit timestamp, and only negative timestamps (read
// as seconds, up to 2.9e11 years before 2001) can reach the clamp.
constexpr double earliest = -62135596800.0;  // 0001-01-01T00:00:00Z
constexpr double latest = 253402300799.0;    // 9999-12-31T23:59:59Z

}  // namespace

std::string isoTime(std::int64_t timestamp) {
  double seconds = timestamp <= mostSeconds ? static_cast<double>(timestamp)
                                            : static_cast<double>(timestamp) / 1000000000.0;
  // A fraction of a second is cut toward the past. Nanosecond counts are
  // first made doubles, whose rounding may already carry a count just short
  // of a second up to that second.
  double unix = std::floor(seconds + static_cast<double>(appleEpoch));
  if (!(unix >= earliest)) unix = earliest;
  if (unix > latest) unix = latest;

  using namespace std::chrono;
  const sys_seconds instant{std::chrono::seconds(static_cast<std::int64_t>(unix))};
  const sys_days day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss time{instant - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace msgbridge
