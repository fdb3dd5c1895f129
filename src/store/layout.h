#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <array>
#include <span>
#include <string_view>

namespace msgbridge {

// A table the jobs read and the columns their statements name in it.
struct TableColumns {
  std::string_view table;
  std::span<const std::string_view> columns;
};

namespace layout {
inline constexpr std::string_view message[] = {
    "ROWID", "text", "attributedBody", "date", "is_from_me", "item_type",
    "associated_message_type", "cache_has_attachments"};
inline constexpr std::string_view chat[] = {"ROWID", "guid", "style", "chat_identifier"};
inline constexpr std::string_view chatMessageJoin[] = {"chat_id", "message_id", "message_date"};
}  // namespace layout

// Every table and column the jobs' statements name: a store lacking any of
// them is of a layout this tool does not know. A statement that names a
// further column needs it added here, unless the job copes without it:
// send's look-ups of chat.service_name and chat.account_id, used only by the
// second way of sending, read a failure as a name the store does not give,
// and its confirmation names message.error and message.is_sent only where
// the store has them.
inline constexpr std::array<TableColumns, 3> knownColumns{{
    {"message", layout::message},
    {"chat", layout::chat},
    {"chat_message_join", layout::chatMessageJoin},
}};

// A table's column names (?1 the table), one row each: no rows for a table
// that does not exist.
inline constexpr std::string_view tableColumnsSql = "SELECT name FROM pragma_table_info(?1)";

// An SQL expression, 1 or 0: whether chat_message_join has a full index led
// by (chat_id, message_date), Messages' own, through which the ways to fetch
// walk each chat newest first.
inline constexpr std::string_view hasJoinIndexSql =
    "EXISTS (SELECT 1 FROM pragma_index_list('chat_message_join') l WHERE l.partial = 0"
    " AND (SELECT name FROM pragma_index_info(l.name) WHERE seqno = 0) = 'chat_id'"
    " AND (SELECT name FROM pragma_index_info(l.name) WHERE seqno = 1) = 'message_date')";

}  // namespace msgbridge
