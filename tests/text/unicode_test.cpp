#include "text/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace msgbridge {
namespace {

// Tricky clusters: a family of four joined by ZWJ, two flags, a skin tone,
// a Hangul syllable in jamo, a letter with two combining marks. Every
// character here, and in the tests below, has had the properties they rely
// on since Unicode 11 or earlier, older than any ICU the tool meets (macOS
// 11's implements Unicode 13), so these answers hold whichever ICU gives them.
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
const std::string flags = "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA";
const std::string thumb = "\U0001F44D\U0001F3FD";
const std::string jamo = "\u1100\u1161\u11A8";
const std::string marked = "e\u0301\u0323";

TEST(UnicodeTest, CountsAndCutsGraphemeClusters) {
  struct Case {
    std::string text;
    std::size_t count;
    std::size_t firstTwoBytes;  // byte length of the first two characters
  };
  const Case cases[] = {
      {"", 0, 0},
      {"abc", 3, 2},
      {"a\r\nb", 3, 3},  // CR LF is one character
      {"\n\r", 2, 2},    // LF CR is two
      {"\r\r\n", 2, 3},
      {std::string("a\0b", 3), 3, 2},
      {marked + "x", 2, marked.size() + 1},
      {family + "!", 2, family.size() + 1},
      {flags, 2, flags.size()},
      {thumb + thumb + thumb, 3, 2 * thumb.size()},
      {jamo + jamo, 2, 2 * jamo.size()},
      {"\u0301a", 2, 3},  // a mark with nothing before it is a character of its own
      {"x\u200B\uFEFF", 3, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(characterCount(c.text), c.count) << c.text;
    EXPECT_EQ(firstCharacters(c.text, 2), std::string_view(c.text).substr(0, c.firstTwoBytes))
        << c.text;
    EXPECT_EQ(firstCharacters(c.text, 0), "") << c.text;
    EXPECT_EQ(firstCharacters(c.text, c.count), c.text);
    EXPECT_EQ(firstCharacters(c.text, c.count + 5), c.text);
  }
}

TEST(UnicodeTest, CountsLongTexts) {
  std::string emoji;
  for (int i = 0; i < 5000; ++i) emoji += family;
  EXPECT_EQ(characterCount(emoji), 5000u);
  EXPECT_EQ(firstCharacters(emoji, 4000).size(), 4000 * family.size());
  std::string ascii(5000, 'x');
  EXPECT_EQ(firstCharacters(ascii, 4000).size(), 4000u);
}

TEST(UnicodeTest, TrimsBlanksAtBothEndsOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"  two  words \n", "two  words"},
      // Z separators of every kind, NEXT LINE, no-break and ideographic spaces
      {"\u0085\u00A0\u2028\u2029\u3000\u202F\u2003x\u1680\u205F", "x"},
      // Not blanks: format characters, information separators, a mark
      {"\u200Bx\uFEFF", "\u200Bx\uFEFF"},
      {"\u180Ex", "\u180Ex"},
      {"\x1Cx\x1F", "\x1Cx\x1F"},
      {" \u0301x", "\u0301x"},  // trimmed scalar by scalar: the mark stays
      {"\U0001F600 ", "\U0001F600"},
      {" \u00E9", "\u00E9"},
      {"x\u00A0\u00A0", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(trimBlanks(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace msgbridge
