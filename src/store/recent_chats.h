#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/filter.h"
#include "store/texts.h"
#include "store/value.h"

namespace msgbridge {

// Both ways give rows of the same columns, at these positions: a group of
// chats with one identifier (any stored value), and the newest join date of
// its window (any stored value; in SQLite's order, where texts and blobs
// sort above numbers). At most mostChats rows, newest first.
struct RecentColumns {
  enum : std::size_t { identifier, latest };
};
// recent's bounds: how far back the chats lately written to reach, and how
// many groups the store gives at most.
inline constexpr std::chrono::days recentWindow{730};
inline constexpr std::int64_t mostChats = 200;

// The statements of the chats lately written to, built from the conversation
// filter: in a store that records scheduling, a message still to go out
// counts nowhere. Plain values: the benchmarks print them without a store.
struct RecentStatements {
  explicit RecentStatements(Scheduling scheduling);

  // Over every join row of the window: ?1 the cut-off, ?2 the present in
  // store time.
  std::string window;
  // Through the chat index: ?1 the cut-off, ?2 the present in store time.
  std::string chats;

  // The schema lookups of the chat index's way. One row: 1 or 0 for the
  // join index, and is_from_me's declared type.
  static const std::string joinIndexAndFromMeType;
  // Rows: the leading column of every full index of message with
  // is_from_me second.
  static const std::string_view fromMeIndexes;
  // The leading columns of few values behind which Messages keeps
  // is_from_me, which the way knows how to step through, preferred first.
  static constexpr std::string_view steppedColumns[] = {"is_read", "is_finished", "is_sent"};
  // The store-wide search behind an index led by that column. One row: 1
  // when a message has an is_from_me above 1, then 1 when every value of
  // the leading column was visited.
  static std::string aboveOne(std::string_view leading);
};

// A run's fetch of the one-to-one chats lately written to. Made over the
// open store, it chooses there the way the store allows, once.
class RecentChats {
 public:
  enum class Way {
    // One statement over every join row of the window, each message looked
    // up for is_from_me: right for any store, but it reads the whole window.
    window,
    // Each chat's newest join row in the window, one step down the join
    // index, the groups sorted by it, and for each group in turn a search
    // that stops at the first message from the person in the window. Right
    // only where no message of the store has an is_from_me above 1.
    chatIndex,
  };

  // Chooses the way: chatIndex when the store has the join index, an index
  // of message with is_from_me second behind a stepped column, is_from_me
  // compares as stored (no text affinity), and the store-wide search finds
  // no is_from_me above 1; window otherwise, or when a lookup fails (a few
  // schema reads and index searches). The window's way reads the same
  // pages again and again, so there the store's pages are mapped.
  explicit RecentChats(Texts& texts);

  Way way() const { return way_; }

  // The one-to-one chats grouped by identifier that have a join row after
  // the cut-off (a store time) and in whose window the user wrote, the
  // newest mostChats, newest first: the chosen way, else the window's,
  // whose failure ends the run with unknownFormat. Groups with equal dates
  // may come in either order, and either may be the one kept at the cut.
  // The present, in store time, tells a scheduled message still to go out
  // (after it) from one gone out.
  Rows fetch(std::int64_t cutoff, std::int64_t present) const;
  // The same the way given, whatever the store allows (tests compare them).
  Rows fetch(Way way, std::int64_t cutoff, std::int64_t present) const;

  // The same through the chat index alone; nothing when its statement fails.
  [[nodiscard]] std::optional<Rows> throughChats(std::int64_t cutoff, std::int64_t present) const;

 private:
  const Texts& texts_;
  RecentStatements statements_;
  Way way_;
};

}  // namespace msgbridge
