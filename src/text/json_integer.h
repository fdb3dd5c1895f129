#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <cstdint>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

namespace msgbridge {

// The value as a signed 64-bit integer when it is a JSON integer that fits.
// The reader keeps non-negative integers unsigned; one past the signed range
// must not wrap round into another number.
[[nodiscard]] inline std::optional<std::int64_t> jsonInteger(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace msgbridge
