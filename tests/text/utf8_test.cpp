#include "text/utf8.h"

#include <gtest/gtest.h>

namespace msgbridge {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Utf8Test, WellFormedAndIllFormed) {
  struct Case {
    std::string_view bytes;
    bool valid;
    std::string_view repaired;
  };
  const Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"\xC3\xA9\xF0\x9F\x98\x80", true, "\xC3\xA9\xF0\x9F\x98\x80"},
      {std::string_view("a\0b", 3), true, std::string_view("a\0b", 3)},
      {"\xFF", false, "\uFFFD"},
      {"a\x80z", false, "a\uFFFDz"},                  // stray continuation byte
      {"\xC0\xAF", false, "\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xF4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF0\x9F\x98", false, "\uFFFD"},  // truncated: one maximal subpart
      {"x\xE2\x82", false, "x\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isUtf8(bytesOf(c.bytes)), c.valid) << c.repaired;
    EXPECT_EQ(repairUtf8(c.bytes), c.repaired);
  }
}

}  // namespace
}  // namespace msgbridge
