#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "store/texts.h"
#include "store/value.h"

namespace msgbridge {

// How the one-to-one chats lately written to are found.
enum class RecentWay {
  // One statement over every join row of the window, each message looked up
  // for is_from_me: right for any store, but it reads the whole window.
  window,
  // Each chat's newest join row in the window, one step down the join
  // table's (chat_id, message_date) index, the groups sorted by it, and for
  // each group in turn a search that stops at the first message from the
  // person in the window. Right only where no message of the store has an
  // is_from_me above 1 (recentWayFor).
  chatIndex,
};

// Both ways give rows of the same columns, at these positions: a group of
// chats with one identifier (any stored value), and the newest join date of
// its window (any stored value; in SQLite's order, where texts and blobs
// sort above numbers). At most mostChats rows, newest first.
struct RecentColumns {
  enum : std::size_t { identifier, latest };
};
inline constexpr std::int64_t mostChats = 200;

// The fetch of the chats lately written to. Its statements are built from
// the conversation filter when it is made.
class RecentChats {
 public:
  RecentChats();

  // The way this store allows: chatIndex when it has an index led by
  // chat_message_join(chat_id, message_date), an index of message with
  // is_from_me second behind a column of few values, is_from_me compares as
  // stored (no text affinity), and the store-wide search finds no
  // is_from_me above 1; window otherwise, or when a lookup fails. A few
  // schema reads and index searches, made once per run.
  RecentWay wayFor(const Texts& texts) const;

  // The one-to-one chats grouped by identifier that have a join row after
  // the cut-off (?1, a store time) and in whose window the user wrote, the
  // newest mostChats, newest first: the chat index's way where the store
  // allows it and its statement succeeds, else the window's, whose failure
  // ends the run with unknownFormat. Groups with equal dates may come in
  // either order, and either may be the one kept at the cut.
  Rows fetch(const Texts& texts, RecentWay way, std::int64_t cutoff) const;

  // The same through the chat index alone; nothing when its statement fails.
  [[nodiscard]] std::optional<Rows> throughChats(const Texts& texts, std::int64_t cutoff) const;

  // The statement over the whole window: ?1 the cut-off.
  const std::string& windowSql() const { return window_; }
  // The statement through the chat index: ?1 the cut-off.
  const std::string& chatsSql() const { return chats_; }
  // The schema lookups: one row, 1 or 0 for the join index and
  // is_from_me's declared type; then rows, the leading column of every
  // index of message with is_from_me second.
  static std::string_view machinerySql();
  static std::string_view fromMeIndexesSql();
  // The store-wide search behind a leading column the way knows how to step
  // through (is_read, is_finished, is_sent, preferred in that order), or
  // null for any other. One row: 1 when a message has an is_from_me above
  // 1, then 1 when every value of the leading column was visited.
  const std::string* aboveOneSql(std::string_view leading) const;

 private:
  std::string window_;
  std::string chats_;
  // By leading column, in the order preferred.
  std::array<std::pair<std::string_view, std::string>, 3> aboveOne_;
};

}  // namespace msgbridge
