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

// The walk of a conversation's chats newest first through Messages' join
// index, which the latest messages and the pages back share.

// How a store's conversations are best read.
enum class FetchWay {
  // One statement over the whole conversation, sorted by message date:
  // right for any store, but it sorts every message of the conversation to
  // keep a few.
  conversation,
  // Each one-to-one chat of the handle walked newest first through the join
  // index, the chats' rows merged by date: a long history costs what its
  // newest rows cost. Right only where the store carries the trigger that
  // keeps join dates in step with message dates, and the index.
  chatIndex,
};

// Whether the store carries Messages' own machinery for the walk. One row:
// the SQL of the trigger that makes chat_message_join.message_date follow
// every change of message.date (or NULL), and 1 or 0 for the join index the
// walk goes through.
extern const std::string joinTriggerAndIndexSql;

// The way the store allows (a few schema reads; conversation where a lookup
// fails).
FetchWay fetchWayOf(const Texts& texts);

// A fetched row and its place in the conversation.
struct PositionedRow {
  MessagePosition position;
  Row row;
};
using PositionedRows = std::vector<PositionedRow>;

// Rows whose first two columns are a message's date and key, with the
// position taken out of them; a row without both is dropped (the
// statements admit none).
PositionedRows positioned(Rows rows);

// The columns a walk puts in front of the job's: the join date, the message
// date and the message key.
namespace walked {
enum : std::size_t { joinDate, messageDate, message, front };
}

// One chat newest first through the join index: the walk's front, then the
// select list, with the conditions given (" AND" first, from ?5 on) besides
// the conversation's own. ?1 the handle, ?2 the chat's ROWID, ?3 the count,
// ?4 the present; ?1 and the chat's own conditions again, so that the
// statement alone says which messages it reads, whatever ROWID it is given.
std::string chatWalk(std::string_view columns, Scheduling scheduling, const std::string& more);

// One chat's ordinary messages through its join rows, the same parameters:
// the front columns, then the select list, with the conditions given
// (" AND" first), in the order given, at most ?3. The walk is one of them.
std::string oneChat(std::string_view front, std::string_view columns, Scheduling scheduling,
                    const std::string& more, std::string_view order);

// The one-to-one chats of the handle (?1), their ROWIDs.
extern const std::string handleChatsSql;

// Each of the handle's chats walked with the statement (its parameters
// from ?5 on the arguments after), merged newest first by position, each
// message once, at most count (all for a negative count), the front taken
// off. Nothing when a row's join date is not its message date (as
// integers), or a statement fails: the conversation statement must answer.
[[nodiscard]] std::optional<PositionedRows> walkChats(const Texts& texts, const std::string& sql,
                                                      const std::string& handle, std::int64_t count,
                                                      std::int64_t present, const Args& after);

}  // namespace msgbridge
