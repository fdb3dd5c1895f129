#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace msgbridge {

// Whether the bytes are well-formed UTF-8: no truncated or overlong
// sequence, no surrogate, nothing above U+10FFFF, no stray continuation byte.
[[nodiscard]] bool isUtf8(std::span<const std::uint8_t> bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD, one for each
// maximal ill-formed subpart as Unicode recommends; well-formed text comes
// back unchanged.
std::string repairUtf8(std::string_view bytes);

}  // namespace msgbridge
