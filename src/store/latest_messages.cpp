#include "store/latest_messages.h"

#include <algorithm>
#include <cctype>

#include "store/filter.h"
#include "store/layout.h"

namespace msgbridge {
namespace {

// What the trigger must do, in its SQL lowercased with white space runs made
// one blank: follow a message's date into its join rows.
constexpr std::string_view triggerFires = "after update of date on message";
constexpr std::string_view triggerFollows =
    "update chat_message_join set message_date = new.date where message_id = new.rowid";

std::string normalised(std::string_view sql) {
  std::string out;
  for (char c : sql) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

// A walked row's join date and message date, the two columns in front of
// the job's: the walk stands for the conversation statement only where
// they are the same integer.
bool datesAgree(const Row& row) {
  const auto* joined = column<std::int64_t>(row, 0);
  const auto* dated = column<std::int64_t>(row, 1);
  return joined != nullptr && dated != nullptr && *joined == *dated;
}

LatestMessages::Way wayFor(const Texts& texts) {
  using Way = LatestMessages::Way;
  const std::optional<Rows> found = texts.rows(LatestStatements::joinTriggerAndIndex);
  if (!found || found->empty()) return Way::conversation;
  const auto* trigger = column<std::string>(found->front(), 0);
  const auto* indexed = column<std::int64_t>(found->front(), 1);
  if (trigger == nullptr || indexed == nullptr || *indexed != 1) return Way::conversation;
  const std::string sql = normalised(*trigger);
  const bool follows =
      sql.find(triggerFires) != std::string::npos && sql.find(triggerFollows) != std::string::npos;
  return follows ? Way::chatIndex : Way::conversation;
}

}  // namespace

const std::string LatestStatements::joinTriggerAndIndex =
    "SELECT (SELECT sql FROM sqlite_master WHERE type = 'trigger'"
    " AND name = 'update_message_date_after_update_on_message' AND tbl_name = 'message'), " +
    std::string(hasJoinIndexSql);

LatestStatements::LatestStatements(std::string_view columns)
    : conversation("SELECT " + std::string(columns) + "\n" + threadFilter +
                   " ORDER BY m.date DESC LIMIT ?2"),
      // ?1 and the chat's own conditions again, so that the statement alone
      // says which messages it reads, whatever chat ROWID it is given.
      chat("SELECT j.message_date, m.date, " + std::string(columns) +
           "\nFROM chat c\n"
           "JOIN chat_message_join j ON j.chat_id = c.ROWID\n"
           "JOIN message m ON m.ROWID = j.message_id\n"
           "WHERE c.ROWID = ?2 AND " +
           filter::chatOfHandle + "\n  AND " + std::string(filter::ordinaryMessage) +
           "\nORDER BY j.message_date DESC, j.message_id DESC LIMIT ?3"),
      chats("SELECT c.ROWID FROM chat c WHERE " + filter::chatOfHandle) {}

LatestMessages::LatestMessages(Texts& texts, std::string_view columns, Conversations conversations)
    : texts_(texts), statements_(columns), way_(wayFor(texts)) {
  // The conversation statement sorts whole conversations. Asked of many, it
  // reads the same pages again and again, which a memory map spares most of
  // their time; asked of one, and the chat walk always, it reads each page
  // about once, and a map costs more than it saves.
  if (way_ == Way::conversation && conversations == Conversations::many) texts.mapPages();
}

std::optional<Rows> LatestMessages::throughChats(const std::string& handle,
                                                 std::int64_t count) const {
  const std::optional<Rows> chats = texts_.rows(statements_.chats, {handle});
  if (!chats) return std::nullopt;
  Rows merged;
  for (const Row& chat : *chats) {
    const auto* id = column<std::int64_t>(chat, 0);
    if (id == nullptr) return std::nullopt;
    std::optional<Rows> rows = texts_.rows(statements_.chat, {handle, *id, count});
    if (!rows || !std::all_of(rows->begin(), rows->end(), datesAgree)) return std::nullopt;
    merged.insert(merged.end(), std::make_move_iterator(rows->begin()),
                  std::make_move_iterator(rows->end()));
  }
  // Each chat's rows are newest first already; a stable merge keeps them so.
  std::stable_sort(merged.begin(), merged.end(), [](const Row& a, const Row& b) {
    return *column<std::int64_t>(a, 0) > *column<std::int64_t>(b, 0);
  });
  if (count >= 0 && merged.size() > static_cast<std::size_t>(count)) {
    merged.resize(static_cast<std::size_t>(count));
  }
  for (Row& row : merged) row.erase(row.begin(), row.begin() + 2);
  return merged;
}

Rows LatestMessages::fetch(const std::string& handle, std::int64_t count) const {
  return fetch(way_, handle, count);
}

Rows LatestMessages::fetch(Way way, const std::string& handle, std::int64_t count) const {
  if (way == Way::chatIndex) {
    if (std::optional<Rows> rows = throughChats(handle, count)) return std::move(*rows);
  }
  return texts_.must(statements_.conversation, {handle, count});
}

}  // namespace msgbridge
