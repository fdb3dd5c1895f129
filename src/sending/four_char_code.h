#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <cstdint>
#include <string_view>

namespace msgbridge {

// The 32-bit code of a short text from its UTF-8 bytes, the first of four
// bytes most significant ("ascr" holds a, s, c, r from the high byte down).
// A shorter text gives a smaller value, the empty text 0; of a longer text
// only the last four bytes count.
constexpr std::uint32_t fourCharCode(std::string_view text) {
  std::uint32_t code = 0;
  for (char byte : text) code = (code << 8) | static_cast<std::uint8_t>(byte);
  return code;
}

}  // namespace msgbridge
