#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "store/chat_walk.h"
#include "store/page_cursor.h"
#include "store/texts.h"
#include "store/whole_messages.h"

namespace msgbridge {

// The catch-up rule, one for a conversation's pages and for every
// conversation at once: where a cursor may stand, and in what order what
// was recorded since it is given.

// What a page may pass: the keys up to bound, but those held, the lowest
// not whole yet (at most mostHeld; where more are not whole, bound stands
// below the first a cursor cannot hold).
struct Reach {
  std::int64_t bound = 0;
  std::vector<std::int64_t> held;
};
// Of the keys up to newest, read before the page's messages so that a
// message whole by then is whole when they are read; from a cursor, only
// what it has not passed or holds.
[[nodiscard]] Reach reachOf(const WholeMessages& whole, std::int64_t newest,
                            const NewerPage* since, std::int64_t present);

// The cursor that stands after bound, holding what the reach holds up to
// it, anchored on the message of that key, its changes starting now.
[[nodiscard]] NewerPage cursorAt(const Texts& texts, std::int64_t bound, const Reach& reach,
                                 std::int64_t present, const NewerPage* since);

// A message held back but whole by the time the page read it, and listed
// there, is held no longer: it would come again. Looked up for the listed
// keys the cursor holds, one statement where there are any.
void releaseListed(NewerPage& newer, const std::vector<std::int64_t>& listed,
                   const WholeMessages& whole);

// Where what a catch-up gives comes from, each asked for at most n rows
// (n > 0), positioned: the scheduled messages of a key at most seen come
// due after the position, by position; the held keys whole now, by key;
// the keys above seen up to the bound, by key.
struct CatchUpSources {
  std::function<PositionedRows(std::int64_t n)> due, held, recorded;
};

struct CaughtUp {
  PositionedRows rows;  // in the order recorded
  NewerPage newer;      // its changes as cursorAt starts them
  bool more = false;
};

// At most count rows in the order recorded, and the cursor after the last:
// among the scheduled ones by its position, among the held ones by the keys
// still held, else by its key.
[[nodiscard]] CaughtUp catchUp(const Texts& texts, const WholeMessages& whole,
                               const NewerPage& since, const Reach& reach, std::int64_t count,
                               std::int64_t present, const CatchUpSources& from);

}  // namespace msgbridge
