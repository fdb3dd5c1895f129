#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/chat_walk.h"
#include "store/filter.h"
#include "store/texts.h"
#include "store/value.h"

namespace msgbridge {

// The statements of a conversation's latest ordinary messages, in a job's
// columns (a select list of "m.…" expressions), built from the conversation
// filter: each message once, however many of the handle's one-to-one chats
// it is joined to, and, in a store that records scheduling, none still to
// go out. Plain values: the benchmarks print them without a store.
struct LatestStatements {
  LatestStatements(std::string_view columns, Scheduling scheduling);

  // The select list over the whole conversation, newest message date first,
  // a limit: ?1 the handle, ?2 the count, ?3 the present in store time.
  std::string conversation;
  // One chat newest first through the join index (chatWalk): the walk's
  // front, then the select list. ?1 the handle, ?2 the chat's ROWID, ?3 the
  // count, ?4 the present in store time.
  std::string chat;
};

// How many conversations a run asks about, which decides how the store's
// pages are best read where the conversation statement answers.
enum class Conversations { one, many };

// A run's fetch of conversations' latest ordinary messages, in one job's
// columns. Made over the open store, it chooses there the way the store
// allows, once.
class LatestMessages {
 public:
  using Way = FetchWay;

  // Chooses the way and, where that way reads the same pages again and
  // again, maps them.
  LatestMessages(Texts& texts, std::string_view columns, Conversations conversations);

  Way way() const { return way_; }

  // The count latest ordinary messages of the handle's one-to-one chats,
  // each once, newest first, the chosen way: the chat walk where it can
  // answer, else the conversation statement, whose failure ends the run
  // with unknownFormat. Messages of equal dates come by key, the greater
  // first. The present, in store time, tells a scheduled message still to
  // go out (after it) from one gone out.
  Rows fetch(const std::string& handle, std::int64_t count, std::int64_t present) const;
  // The same the way given, whatever the store allows (tests compare them).
  Rows fetch(Way way, const std::string& handle, std::int64_t count, std::int64_t present) const;

  // The same through the chat walk alone: nothing when a row it visits has a
  // join date that is not its message date (as integers), or a statement
  // fails, where the conversation statement must answer.
  [[nodiscard]] std::optional<Rows> throughChats(const std::string& handle, std::int64_t count,
                                                 std::int64_t present) const;

 private:
  const Texts& texts_;
  LatestStatements statements_;
  Way way_;
};

}  // namespace msgbridge
