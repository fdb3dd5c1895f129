#include "sending/four_char_code.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace msgbridge {
namespace {

TEST(FourCharCodeTest, CodesFromTheirBytes) {
  struct Case {
    std::string_view text;
    std::uint32_t code;
  };
  const std::vector<Case> cases = {
      {"****", 707406378u},
      {"ascr", 1634952050u},
      {"psbr", 1886610034u},
      {"snam", 1936613741u},
      {"----", 757935405u},
      {"", 0u},
      {"a", 0x61u},
      {"ab", 0x6162u},
      {"abc", 0x616263u},
      // Of a longer text only the last four bytes count.
      {"xascr", 1634952050u},
      {"sendtext", fourCharCode("text")},
      // Bytes past 0x7F are taken as they are, never sign-extended.
      {"\xff\xff\xff\xff", 0xFFFFFFFFu},
      {"\xc3\xa9", 0xC3A9u},  // é
      {"a\xc3\xa9z", 0x61C3A97Au},
  };
  for (const Case& c : cases) EXPECT_EQ(fourCharCode(c.text), c.code) << c.text;
}

TEST(FourCharCodeTest, IsAvailableAtCompileTime) {
  static_assert(fourCharCode("ascr") == 1634952050u);
  static_assert(fourCharCode("") == 0u);
}

}  // namespace
}  // namespace msgbridge
