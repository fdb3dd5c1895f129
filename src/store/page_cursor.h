#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "store/message_position.h"

namespace msgbridge {

// Which page of a conversation a host asks for.

// The newest messages.
struct LatestPage {};
// The messages just before a position: the page before one already shown.
struct OlderPage {
  MessagePosition before;
};
// What the store recorded since a page was made: messages of a key above
// seen, and messages of a key at most seen, scheduled to go out, that stand
// after due (whose time came since).
struct NewerPage {
  std::int64_t seen = 0;
  MessagePosition due;
};
using PageCursor = std::variant<LatestPage, OlderPage, NewerPage>;

// A cursor as the text a reply gives a host: opaque, valid in any later run
// for the same conversation (the identifier the store keeps it under), and
// holding all it needs, so that nothing is kept anywhere between runs.
std::string cursorText(const OlderPage& page, std::string_view conversation);
std::string cursorText(const NewerPage& page, std::string_view conversation);

// The page a request's text asks for: the empty text is the latest page, any
// other must be a cursor this tool made for the conversation. Nothing for
// any other text: one of another version or conversation, cut short,
// lengthened or edited.
[[nodiscard]] std::optional<PageCursor> readCursor(std::string_view text,
                                                   std::string_view conversation);

}  // namespace msgbridge
