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

// Cursors as this release and the one before wrote them, for Ada's number
// and an address: hosts keep them for months, so each must read, with the
// same meaning, in every later release.
struct Written {
  std::string_view older, newer;
};
constexpr Written versionOne{
    "016f09b6e64a8ec60000000000000000002af39c8c43835edf33",
    "016e000000000000006309b6e64a8ec600000000000000000007f59700ec3dbd4e88"};
constexpr Written versionOneMail{
    "016f09b6e64a8ec60000000000000000002afcb9283703da3289",
    "016e000000000000006309b6e64a8ec600000000000000000007d6e40f8017e65188"};
constexpr std::string_view versionTwoOlder =
    "026f09b6e64a8ec60000000000000000002a88ce8686d0e54e0e";
constexpr std::string_view versionTwoNewer =
    "026e000000000000006309b6e64a8ec600000000000000000007000000000009b6e63c9"
    "67ea800000000000000006309b6e64a8ec5fffb0000000000000060d8b480491bbeff49";
constexpr std::string_view versionTwoHeld =
    "026e000000000000006309b6e64a8ec6000000000000000000071234abcd020000000000000061000000000"
    "000006209b6e63c967ea800000000000000006309b6e64a8ec5fffb0000000000000060f19aa583dc72375e";
constexpr std::string_view versionTwoMail =
    "026e000000000000006309b6e64a8ec6000000000000000000071234abcd0009b6e63c9"
    "67ea800000000000000006309b6e64a8ec5fffb0000000000000060065831b7c4e0eb65";

const OlderPage pinnedOlder{{700000000000000000, 42}};
const ChangesSince pinnedChanges{700000000000000000 - 60000000000, 99, {700000000000000000 - 5, 96}};
const NewerPage pinnedNewer{99, {700000000000000000, 7}, {}, std::nullopt, pinnedChanges};
const NewerPage pinnedHeld{99, {700000000000000000, 7}, {97, 98}, 0x1234abcd, pinnedChanges};
const NewerPage pinnedMail{99, {700000000000000000, 7}, {}, 0x1234abcd, pinnedChanges};
// What the release before wrote: no anchor, nothing held, no changes.
const NewerPage pinnedFirst{99, {700000000000000000, 7}, {}, std::nullopt, std::nullopt};

TEST(PageCursorTest, CursorsOfEachVersionReadAsTheyWereWritten) {
  struct Case {
    std::string_view text, handle;
    PageCursor page;
  };
  const Case cases[] = {
      {versionOne.older, ada, pinnedOlder},
      {versionOne.newer, ada, pinnedFirst},
      // The release before bound cursors to what the store kept: the number
      // without punctuation, or the handle as written.
      {versionOne.older, "+1 (555) 123-4567", pinnedOlder},
      {versionOne.newer, "+1 555 123 4567", pinnedFirst},
      {versionOneMail.older, "ada@example.com", pinnedOlder},
      {versionOneMail.newer, "ada@example.com", pinnedFirst},
      {versionTwoOlder, ada, pinnedOlder},
      {versionTwoNewer, ada, pinnedNewer},
      {versionTwoHeld, ada, pinnedHeld},
      {versionTwoMail, "ada@example.com", pinnedMail},
      // Bound to the number as the host names it, however it is written.
      {versionTwoHeld, "+1 (555) 123-4567", pinnedHeld},
      {versionTwoHeld, "1-555-123-4567", pinnedHeld},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readCursor(c.text, c.handle), std::optional<PageCursor>(c.page))
        << c.text << " for " << c.handle;
  }
  // This release writes version 2, exactly so.
  EXPECT_EQ(cursorText(pinnedOlder, ada), versionTwoOlder);
  EXPECT_EQ(cursorText(pinnedNewer, ada), versionTwoNewer);
  EXPECT_EQ(cursorText(pinnedHeld, "+1 (555) 123-4567"), versionTwoHeld);
  EXPECT_EQ(cursorText(pinnedMail, "ada@example.com"), versionTwoMail);
  EXPECT_EQ(guidHash("5B5A5D1C-3F0A-4E0B-9D2A-8A8F2C7E1B11"), 0xbdede74du);
  // Bound to its conversation, whatever the version.
  for (const std::string_view text : {versionOne.newer, versionTwoHeld}) {
    EXPECT_FALSE(readCursor(text, "+15551234568")) << text;
    EXPECT_FALSE(readCursor(text, "ada@example.com")) << text;
  }
}

TEST(PageCursorTest, EveryCursorReadsBackAsWritten) {
  for (const MessagePosition position :
       {MessagePosition{0, 0}, MessagePosition{700000000000000000, 42}, MessagePosition{-1, 1},
        MessagePosition{least, most}, MessagePosition::newestEnd()}) {
    const std::optional<PageCursor> older = readCursor(cursorText(OlderPage{position}, ada), ada);
    ASSERT_TRUE(older && std::holds_alternative<OlderPage>(*older));
    EXPECT_EQ(std::get<OlderPage>(*older).before, position);

    const ChangesSince changes{position.date, position.id, position};
    for (const NewerPage& page :
         {NewerPage{position.id, position, {}, std::nullopt, changes},
          NewerPage{position.id, position, {1, most}, 0xffffffffu, changes},
          NewerPage{position.id, position, std::vector<std::int64_t>(mostHeld, least), 1,
                    ChangesSince{}}}) {
      EXPECT_EQ(readCursor(cursorText(page, ada), ada), PageCursor(page));
    }
  }
  const std::optional<PageCursor> latest = readCursor("", ada);
  ASSERT_TRUE(latest);
  EXPECT_TRUE(std::holds_alternative<LatestPage>(*latest));
}

// Anything the tool did not write for this conversation is refused: every
// text cut short by any number of characters, lengthened, or with any one
// character changed; another conversation's cursor; texts of other shapes.
TEST(PageCursorTest, NothingButWhatTheToolWroteIsRead) {
  for (const std::string& written :
       {cursorText(OlderPage{{700000000000000000, 42}}, ada),
        cursorText(pinnedHeld, ada),
        std::string(versionOne.newer)}) {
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
    EXPECT_FALSE(readCursor(written, "ada@example.com"));
  }
  for (const std::string_view text : {"0", "01", "016f", "latest", "null", "{}", "\xff\xfe"}) {
    EXPECT_FALSE(readCursor(text, ada)) << text;
  }
}

}  // namespace
}  // namespace msgbridge
