#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <cstdint>
#include <string>

namespace msgbridge {

// Seconds from 1970-01-01T00:00:00Z to 2001-01-01T00:00:00Z, the zero of the
// store's time scale.
inline constexpr std::int64_t appleEpoch = 978307200;

// The reply text of a store timestamp: UTC, whole seconds, "Z"
// ("2023-03-08T20:26:40Z"). Values up to 100000000000 count seconds since
// 2001-01-01T00:00:00Z, larger ones nanoseconds. Defined for every 64-bit value.
std::string isoTime(std::int64_t timestamp);

}  // namespace msgbridge
