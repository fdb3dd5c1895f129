#include "store/latest_messages.h"

#include "store/schema.h"

namespace msgbridge {

// The statements' lines kept as SQL.
// clang-format off
LatestStatements::LatestStatements(std::string_view columns, Scheduling scheduling)
    // The message's key looked up among the conversation's, rather than the
    // join rows walked, takes a message joined to two of the handle's chats
    // once, at no cost beyond the join's.
    : conversation(
          "SELECT " + std::string(columns) + "\n" + filter::inConversation +
          "  AND " + std::string(filter::ordinaryMessage) +
          filter::andNotScheduledAfter(scheduling, 3) +
          "\nORDER BY m.date DESC, m.ROWID DESC LIMIT ?2"),
      chat(chatWalk(columns, scheduling, "")) {}
// clang-format on

LatestMessages::LatestMessages(Texts& texts, std::string_view columns, Conversations conversations)
    : texts_(texts), statements_(columns, schedulingOf(texts)), way_(fetchWayOf(texts)) {
  // The conversation statement sorts whole conversations. Asked of many, it
  // reads the same pages again and again, which a memory map spares most of
  // their time; asked of one, and the chat walk always, it reads each page
  // about once, and a map costs more than it saves.
  if (way_ == Way::conversation && conversations == Conversations::many) texts.mapPages();
}

std::optional<Rows> LatestMessages::throughChats(const std::string& handle, std::int64_t count,
                                                 std::int64_t present) const {
  std::optional<PositionedRows> walked =
      walkChats(texts_, statements_.chat, handle, count, present, {});
  if (!walked) return std::nullopt;
  Rows rows;
  rows.reserve(walked->size());
  for (PositionedRow& row : *walked) rows.push_back(std::move(row.row));
  return rows;
}

Rows LatestMessages::fetch(const std::string& handle, std::int64_t count,
                           std::int64_t present) const {
  return fetch(way_, handle, count, present);
}

Rows LatestMessages::fetch(Way way, const std::string& handle, std::int64_t count,
                           std::int64_t present) const {
  if (way == Way::chatIndex) {
    if (std::optional<Rows> rows = throughChats(handle, count, present)) return std::move(*rows);
  }
  return texts_.must(statements_.conversation, {handle, count, present});
}

}  // namespace msgbridge
