#include "text/characters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace msgbridge {
namespace {

std::vector<std::string_view> charactersOf(std::string_view text, Breaking breaking,
                                           std::size_t window = Characters::widestWindow) {
  std::vector<std::string_view> found;
  Characters walk(text, breaking, window);
  while (auto character = walk.next()) found.push_back(*character);
  return found;
}

// Pure ASCII is broken without ICU; that must give ICU's answer exactly.
TEST(CharactersTest, AsciiFastPathAgreesWithIcu) {
  std::vector<std::string> texts;
  for (int a = 0; a < 128; ++a) {
    for (int b = 0; b < 128; ++b) texts.push_back({static_cast<char>(a), static_cast<char>(b)});
  }
  texts.push_back("\r\n\r\n\n\r\r");
  texts.push_back(std::string("\r\n\0\r", 4));
  std::uint32_t state = 12345;  // a fixed pseudo-random walk over control-heavy ASCII
  for (int i = 0; i < 200; ++i) {
    std::string text;
    for (int j = 0; j < 40; ++j) {
      state = state * 1103515245 + 12345;
      const char pool[] = "\r\n\t\x7F\x01 a~";
      text += (state >> 16) % 3 == 0 ? static_cast<char>((state >> 8) % 128)
                                     : pool[(state >> 20) % (sizeof pool - 1)];
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    EXPECT_EQ(charactersOf(text, Breaking::fastest), charactersOf(text, Breaking::icu))
        << ::testing::PrintToString(text);
  }
}

// Texts too long for ICU's 32-bit offsets are shown to it in windows; the
// boundaries must not depend on where a window ends.
// Its characters have clustered this way since Unicode 11 or earlier, in
// every ICU the tool meets.
TEST(CharactersTest, WindowsFindTheSameCharacters) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
  const std::string text = "a\r\n" + family + "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EB" +
                           "e\u0301\u0323\U0001F44D\U0001F3FD\u1100\u1161\u11A8" +
                           "\u0301z" + family + "\r\n";
  const auto whole = charactersOf(text, Breaking::icu);
  EXPECT_EQ(whole.size(), 12u);
  for (std::size_t window = 1; window <= text.size(); ++window) {
    EXPECT_EQ(charactersOf(text, Breaking::icu, window), whole) << window;
  }
}

}  // namespace
}  // namespace msgbridge
