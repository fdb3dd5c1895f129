#include "store/page_cursor.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>

namespace msgbridge {
namespace {

constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
constexpr std::string_view ada = "+15551234567";

TEST(PageCursorTest, EveryCursorReadsBackAsWritten) {
  for (const MessagePosition position :
       {MessagePosition{0, 0}, MessagePosition{700000000000000000, 42}, MessagePosition{-1, 1},
        MessagePosition{least, most}, MessagePosition::newestEnd()}) {
    const std::optional<PageCursor> older = readCursor(cursorText(OlderPage{position}, ada), ada);
    ASSERT_TRUE(older && std::holds_alternative<OlderPage>(*older));
    EXPECT_EQ(std::get<OlderPage>(*older).before, position);

    const std::optional<PageCursor> newer =
        readCursor(cursorText(NewerPage{position.id, position}, ada), ada);
    ASSERT_TRUE(newer && std::holds_alternative<NewerPage>(*newer));
    EXPECT_EQ(std::get<NewerPage>(*newer).seen, position.id);
    EXPECT_EQ(std::get<NewerPage>(*newer).due, position);
  }
  const std::optional<PageCursor> latest = readCursor("", ada);
  ASSERT_TRUE(latest);
  EXPECT_TRUE(std::holds_alternative<LatestPage>(*latest));
}

// Anything the tool did not write for this conversation is refused: every
// text cut short by any number of characters, lengthened, or with any one
// character changed; another conversation's cursor; texts of other shapes.
TEST(PageCursorTest, NothingButWhatTheToolWroteIsRead) {
  for (const std::string& written : {cursorText(OlderPage{{700000000000000000, 42}}, ada),
                                     cursorText(NewerPage{99, {700000000000000000, 7}}, ada)}) {
    ASSERT_TRUE(readCursor(written, ada));
    for (std::size_t size = 1; size < written.size(); ++size) {
      EXPECT_FALSE(readCursor(written.substr(0, size), ada)) << size;
      EXPECT_FALSE(readCursor(written.substr(size), ada)) << size;
    }
    for (const std::string_view more : {"0", "00", " ", "\n"}) {
      EXPECT_FALSE(readCursor(written + std::string(more), ada)) << more;
      EXPECT_FALSE(readCursor(std::string(more) + written, ada)) << more;
    }
    for (std::size_t k = 0; k < written.size(); ++k) {
      for (const char other : std::string_view("0123456789abcdefABCDEFxz \0", 26)) {
        if (other == written[k]) continue;
        std::string edited = written;
        edited[k] = other;
        EXPECT_FALSE(readCursor(edited, ada)) << edited;
      }
    }
    EXPECT_FALSE(readCursor(written, "+15551234568"));
    EXPECT_FALSE(readCursor(written, ""));
  }
  for (const std::string_view text : {"0", "01", "016f", "latest", "null", "{}", "\xff\xfe"}) {
    EXPECT_FALSE(readCursor(text, ada)) << text;
  }
}

}  // namespace
}  // namespace msgbridge
