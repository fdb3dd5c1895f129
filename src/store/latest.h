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

// One job's fetch, the same select list ("m.…" columns) both ways.
struct LatestStatements {
  // Select list, threadFilter, newest message date first, a limit:
  // ?1 the handle, ?2 the count (ignored by a statement with a fixed limit).
  std::string conversation;
  // One chat newest first through the index: j.message_date and m.date, then
  // the select list. ?1 the handle, ?2 the chat's ROWID, ?3 the count.
  std::string chat;
};

// The one-to-one chats of the handle (?1), their ROWIDs.
inline constexpr std::string_view chatsOfHandleSql =
    "SELECT c.ROWID FROM chat c WHERE c.style = 45 AND c.chat_identifier = ?1";

// The chat statement for a select list.
std::string chatWalkSql(std::string_view columns);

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

// The count latest ordinary messages through the chat walk, newest first, in
// the select list's columns; nothing when a row it visits has a join date
// that is not its message date (as integers), or a statement fails: the
// conversation statement must answer then.
[[nodiscard]] std::optional<Rows> latestThroughChats(const Texts& texts,
                                                     const LatestStatements& statements,
                                                     const std::string& handle, std::int64_t count);

// The count latest ordinary messages of the handle's one-to-one chats,
// newest first, in the select list's columns: through the chat walk where it
// can answer, else through the conversation statement, whose failure ends
// the run with unknownFormat. Of messages with equal dates either may come
// first, and either may be the one kept at the limit.
Rows latestMessages(const Texts& texts, const LatestStatements& statements, Walk walk,
                    const std::string& handle, std::int64_t count);

}  // namespace msgbridge
