#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <cstddef>
#include <string>
#include <string_view>

namespace msgbridge {

// Text services on well-formed UTF-8. A character is a user-perceived
// character: an extended grapheme cluster.

// How many characters the text holds.
std::size_t characterCount(std::string_view text);

// The text cut to its first n characters (all of it when it is shorter).
std::string_view firstCharacters(std::string_view text, std::size_t n);

// The text without white space and line breaks at either end: Unicode
// general category Z, U+0009 to U+000D and U+0085.
std::string_view trimBlanks(std::string_view text);

}  // namespace msgbridge
