#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/texts.h"
#include "store/value.h"

namespace msgbridge {

// How a conversation's latest ordinary messages are fetched.
enum class Walk {
  // One statement over the whole conversation, sorted by message date: right
  // for any store, but it sorts every message of the conversation to keep a few.
  conversation,
  // Each one-to-one chat of the handle walked newest first through the join
  // table's (chat_id, message_date) index, the chats' rows merged by date: a
  // long history costs what its newest rows cost. Right only where join dates
  // follow message dates (walkFor).
  chatIndex,
};

// Whether the store carries Messages' own machinery for the chat walk: the
// trigger that makes chat_message_join.message_date follow every change of
// message.date, and an index on chat_message_join led by (chat_id,
// message_date). One row: the trigger's SQL (or NULL) and 1 or 0 for the index.
inline constexpr std::string_view joinDatesMachinerySql =
    "SELECT (SELECT sql FROM sqlite_master WHERE type = 'trigger'"
    " AND name = 'update_message_date_after_update_on_message' AND tbl_name = 'message'),"
    " EXISTS (SELECT 1 FROM pragma_index_list('chat_message_join') l WHERE l.partial = 0"
    " AND (SELECT name FROM pragma_index_info(l.name) WHERE seqno = 0) = 'chat_id'"
    " AND (SELECT name FROM pragma_index_info(l.name) WHERE seqno = 1) = 'message_date')";

// The walk this store allows: chatIndex when it carries the machinery above,
// conversation otherwise or when the lookup fails. A few schema reads, made
// once per run.
Walk walkFor(const Texts& texts);

// One job's fetch of a conversation's latest ordinary messages, both ways,
// in the job's columns: a select list of "m.…" expressions. Its statements
// are built from the conversation filter when it is made.
class LatestMessages {
 public:
  explicit LatestMessages(std::string_view columns);

  // The count latest ordinary messages of the handle's one-to-one chats,
  // newest first: through the chat walk where the walk can answer, else
  // through the conversation statement, whose failure ends the run with
  // unknownFormat. Of messages with equal dates either may come first, and
  // either may be the one kept at the limit.
  Rows fetch(const Texts& texts, Walk walk, const std::string& handle, std::int64_t count) const;

  // The same through the chat walk alone: nothing when a row it visits has a
  // join date that is not its message date (as integers), or a statement
  // fails, where the conversation statement must answer.
  [[nodiscard]] std::optional<Rows> throughChats(const Texts& texts, const std::string& handle,
                                                 std::int64_t count) const;

  // The select list, the conversation filter, newest message date first, a
  // limit: ?1 the handle, ?2 the count.
  const std::string& conversationSql() const { return conversation_; }
  // One chat newest first through the join index: j.message_date and m.date,
  // then the select list. ?1 the handle, ?2 the chat's ROWID, ?3 the count.
  const std::string& chatSql() const { return chat_; }
  // The one-to-one chats of the handle (?1), their ROWIDs.
  const std::string& chatsSql() const { return chats_; }

 private:
  std::string conversation_;
  std::string chat_;
  std::string chats_;
};

}  // namespace msgbridge
