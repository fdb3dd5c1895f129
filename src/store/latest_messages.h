#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/filter.h"
#include "store/message_position.h"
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
  // One chat newest first through the join index: j.message_date, m.date and
  // j.message_id, then the select list. ?1 the handle, ?2 the chat's ROWID,
  // ?3 the count, ?4 the present in store time.
  std::string chat;
  // The one-to-one chats of the handle (?1), their ROWIDs.
  std::string chats;

  // The pages of a conversation: m.date and m.ROWID (its position), then the
  // select list, of the messages dated by an integer, each once.
  // Newest first, before the position (?4 its date, ?5 its key), with a key
  // of at most ?6; ?1 the handle, ?2 the count, ?3 the present.
  std::string conversationBefore;
  // The same through one chat's join rows, as chat gives them (the join
  // date, m.date, j.message_id, then the select list): before the position
  // (?5, ?6), with a key of at most ?7; ?1 the handle, ?2 the chat's ROWID,
  // ?3 the count, ?4 the present.
  std::string chatBefore;
  // Recorded since a page was made: m.date and m.ROWID, then the select
  // list, of the messages with a key above ?4 and at most ?5, by key. ?1 the
  // handle, ?2 the count, ?3 the present.
  std::string recordedSince;
  // In a store that records scheduling, the messages of a key at most ?4
  // scheduled to go out whose position is after (?5, ?6), by position, as
  // recordedSince gives them; in any other, empty (there are none).
  std::string dueSince;

  // Whether the store carries Messages' own machinery for the chat walk. One
  // row: the SQL of the trigger that makes chat_message_join.message_date
  // follow every change of message.date (or NULL), and 1 or 0 for the join
  // index the walk goes through.
  static const std::string joinTriggerAndIndex;
};

// A fetched row and its place in the conversation.
struct PositionedRow {
  MessagePosition position;
  Row row;
};
using PositionedRows = std::vector<PositionedRow>;

// How many conversations a run asks about, which decides how the store's
// pages are best read where the conversation statement answers.
enum class Conversations { one, many };

// A run's fetch of conversations' latest ordinary messages, in one job's
// columns. Made over the open store, it chooses there the way the store
// allows, once.
class LatestMessages {
 public:
  enum class Way {
    // One statement over the whole conversation, sorted by message date:
    // right for any store, but it sorts every message of the conversation
    // to keep a few.
    conversation,
    // Each one-to-one chat of the handle walked newest first through the
    // join index, the chats' rows merged by date: a long history costs what
    // its newest rows cost. Right only where the store carries the trigger
    // that keeps join dates in step with message dates, and the index.
    chatIndex,
  };

  // Chooses the way (a few schema reads; conversation where a lookup fails)
  // and, where that way reads the same pages again and again, maps them.
  // The run's present, which tells a scheduled message still to go out from
  // one gone out, is taken here.
  LatestMessages(Texts& texts, std::string_view columns, Conversations conversations);

  Way way() const { return way_; }

  // The count latest ordinary messages of the handle's one-to-one chats,
  // each once, newest first, the chosen way: the chat walk where it can answer, else
  // the conversation statement, whose failure ends the run with
  // unknownFormat. Messages of equal dates come by key, the greater first.
  Rows fetch(const std::string& handle, std::int64_t count) const;
  // The same the way given, whatever the store allows (tests compare them).
  Rows fetch(Way way, const std::string& handle, std::int64_t count) const;

  // The same through the chat walk alone: nothing when a row it visits has a
  // join date that is not its message date (as integers), or a statement
  // fails, where the conversation statement must answer.
  [[nodiscard]] std::optional<Rows> throughChats(const std::string& handle,
                                                 std::int64_t count) const;

  // The count ordinary messages of the conversation just before the
  // position whose key is at most newest, newest first, each once, in the
  // order of date, then key; messages whose date is no integer are left out.
  // The chosen way, as fetch; a failing conversation statement ends the run
  // with unknownFormat.
  PositionedRows before(const std::string& handle, MessagePosition position, std::int64_t newest,
                        std::int64_t count) const;

  // The count ordinary messages of the conversation recorded since: a key
  // above seen and at most newest, or, in a store that records scheduling, a
  // key of at most seen and scheduled to go out, after the position due (so
  // whose time came since). In the order recorded: the scheduled ones by
  // position, then the others by key. The same statements whatever the way,
  // each reading about as many rows as it gives; a failing one ends the run
  // with unknownFormat.
  PositionedRows recordedSince(const std::string& handle, std::int64_t seen, MessagePosition due,
                               std::int64_t newest, std::int64_t count) const;

  // The run's present, in store time: a message scheduled after it is still
  // to go out.
  std::int64_t present() const { return present_; }

 private:
  // The chats' rows of the statement (a chat walk's), merged newest first by
  // position with each message once, the walk's columns still in front.
  [[nodiscard]] std::optional<Rows> walk(const std::string& sql, const std::string& handle,
                                         std::int64_t count, const Args& after) const;

  const Texts& texts_;
  LatestStatements statements_;
  Way way_;
  std::int64_t present_;
};

}  // namespace msgbridge
