#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/message_position.h"

namespace msgbridge {

// Which page of a conversation a host asks for.

// The newest messages.
struct LatestPage {
  friend bool operator==(const LatestPage&, const LatestPage&) = default;
};
// The messages just before a position: the page before one already shown.
struct OlderPage {
  MessagePosition before;

  friend bool operator==(const OlderPage&, const OlderPage&) = default;
};
// Where a catch-up stands in the changes to messages recorded before it:
// tapbacks of a key at most key are told, and of the other changes
// (edits, unsends, receipts) those made by the time at (store time) and,
// of those made since, the ones of messages at or before the position
// after.
struct ChangesSince {
  std::int64_t at = 0;
  std::int64_t key = 0;
  MessagePosition after = MessagePosition::oldestEnd();

  friend bool operator==(const ChangesSince&, const ChangesSince&) = default;
};

// What the store recorded since a page was made: messages of a key above
// seen; messages of a key at most seen, scheduled to go out, that stand
// after due (whose time came since); and the held messages, keys at most
// seen that were not whole yet when the page was made (see
// whole_messages.h), lowest first.
struct NewerPage {
  std::int64_t seen = 0;
  MessagePosition due;
  std::vector<std::int64_t> held;
  // A short hash of the guid of the message that had the key seen when the
  // page was made (guidHash), or nothing: none had it, or the cursor comes
  // from a release that kept none.
  std::optional<std::uint32_t> anchor;
  // Where the changes to earlier messages stand, or nothing for a cursor of
  // a release that kept none.
  std::optional<ChangesSince> changes;

  friend bool operator==(const NewerPage&, const NewerPage&) = default;
};
using PageCursor = std::variant<LatestPage, OlderPage, NewerPage>;

// The most keys a cursor holds back: a few messages at most are written in
// pieces at once.
inline constexpr std::size_t mostHeld = 8;

// The hash a cursor keeps of a message's guid; never 0.
std::uint32_t guidHash(std::string_view guid);

// A cursor as the text a reply gives a host: opaque, valid in any later run
// for the same conversation as the host names it (its handle, however
// written: a number is taken by its digits), whether or not the store has
// the conversation then or now, and holding all it needs, so that nothing
// is kept anywhere between runs. At most mostHeld keys of held are written.
std::string cursorText(const OlderPage& page, std::string_view handle);
std::string cursorText(const NewerPage& page, std::string_view handle);

// A watch's cursor: what the store recorded since, in every one-to-one
// conversation, as the text a watch gives a host; valid for no
// conversation's pages. Nothing for any other text: a read's cursor, one cut
// short, lengthened or edited.
std::string watchCursorText(const NewerPage& page);
[[nodiscard]] std::optional<NewerPage> readWatchCursor(std::string_view text);

// The page a request's text asks for: the empty text is the latest page, any
// other must be a cursor this tool made for the handle's conversation, of
// this release or the one before (whose cursors were bound to the identifier
// the store kept: the handle or its number without punctuation). Nothing for
// any other text: one of another version or conversation, cut short,
// lengthened or edited.
[[nodiscard]] std::optional<PageCursor> readCursor(std::string_view text, std::string_view handle);

}  // namespace msgbridge
