#include "text/unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "text/characters.h"

namespace msgbridge {
namespace {

// The white-space-and-line-break set: general category Z (Zs, Zl, Zp), the
// controls tab to carriage return, and NEXT LINE.
bool isBlank(UChar32 c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x85 || (U_GET_GC_MASK(c) & U_GC_Z_MASK) != 0;
}

}  // namespace

std::size_t characterCount(std::string_view text) {
  Characters walk(text);
  std::size_t count = 0;
  while (walk.next()) ++count;
  return count;
}

std::string_view firstCharacters(std::string_view text, std::size_t n) {
  // Every character takes a byte at least, so text of at most n bytes is
  // whole: most are, and walking one with the break iterator costs more than
  // its message's other work.
  if (text.size() <= n) return text;
  Characters walk(text);
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < n; ++taken) {
    std::optional<std::string_view> character = walk.next();
    if (!character) break;
    end += character->size();
  }
  return text.substr(0, end);
}

std::string_view trimBlanks(std::string_view text) {
  auto s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  // Blanks are removed scalar by scalar, so a mark after a leading blank stays.
  std::int64_t start = 0;
  while (start < length) {
    std::int64_t after = start;
    UChar32 c;
    U8_NEXT(s, after, length, c);
    if (!isBlank(c)) break;
    start = after;
  }
  std::int64_t end = length;
  while (end > start) {
    // Back to the lead byte of the last scalar (ICU's U8_PREV counts in 32 bits).
    std::int64_t before = end - 1;
    while (before > start && U8_IS_TRAIL(s[before])) --before;
    std::int64_t after = before;
    UChar32 c;
    U8_NEXT(s, after, end, c);
    if (!isBlank(c)) break;
    end = before;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace msgbridge
