#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <chrono>
#include <cstdint>
#include <string>

namespace msgbridge {

// Seconds from 1970-01-01T00:00:00Z to 2001-01-01T00:00:00Z, the zero of the
// store's time scale.
inline constexpr std::int64_t appleEpoch = 978307200;

// An instant as the store dates messages: nanoseconds since
// 2001-01-01T00:00:00Z, fractions of a nanosecond cut. Inline, so that what
// plays Messages off macOS can date what it records without the tool's library.
inline std::int64_t storeTime(std::chrono::system_clock::time_point instant) {
  using std::chrono::nanoseconds;
  using std::chrono::seconds;
  return std::chrono::duration_cast<nanoseconds>(instant.time_since_epoch() - seconds(appleEpoch))
      .count();
}

// Now, as the store dates messages. A job takes it once a run (a watch at
// every look) and gives it to what it asks of the store.
inline std::int64_t storeNow() { return storeTime(std::chrono::system_clock::now()); }

// The reply text of a store timestamp: UTC, whole seconds, "Z"
// ("2023-03-08T20:26:40Z"). Values up to 100000000000 count seconds since
// 2001-01-01T00:00:00Z, larger ones nanoseconds. Defined for every 64-bit value.
std::string isoTime(std::int64_t timestamp);

}  // namespace msgbridge
