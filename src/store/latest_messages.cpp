#include "store/latest_messages.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>

#include "store/iso_time.h"
#include "store/layout.h"
#include "store/schema.h"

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

// The columns the chat walk puts in front of the job's.
namespace walked {
enum : std::size_t { date, messageDate, message, front };
}

// A walked row's join date and message date: the walk stands for the
// conversation statement only where they are the same integer.
bool datesAgree(const Row& row) {
  const auto* joined = column<std::int64_t>(row, walked::date);
  const auto* dated = column<std::int64_t>(row, walked::messageDate);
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

// clang-format off: the statements' lines kept as SQL.
LatestStatements::LatestStatements(std::string_view columns, Scheduling scheduling)
    // The message's key looked up among the conversation's, rather than the
    // join rows walked, takes a message joined to two of the handle's chats
    // once, at no cost beyond the join's.
    : conversation(
          "SELECT " + std::string(columns) + "\n"
          "FROM message m\n"
          "WHERE m.ROWID IN (SELECT j.message_id FROM chat_message_join j\n"
          "    JOIN chat c ON c.ROWID = j.chat_id WHERE " + filter::chatOfHandle + ")\n"
          "  AND " + std::string(filter::ordinaryMessage) +
          filter::andNotScheduledAfter(scheduling, 3) +
          "\nORDER BY m.date DESC LIMIT ?2"),
      // ?1 and the chat's own conditions again, so that the statement alone
      // says which messages it reads, whatever chat ROWID it is given.
      chat(
          "SELECT j.message_date, m.date, j.message_id, " + std::string(columns) + "\n"
          "FROM chat c\n"
          "JOIN chat_message_join j ON j.chat_id = c.ROWID\n"
          "JOIN message m ON m.ROWID = j.message_id\n"
          "WHERE c.ROWID = ?2 AND " + filter::chatOfHandle + "\n"
          "  AND " + std::string(filter::ordinaryMessage) +
          filter::andNotScheduledAfter(scheduling, 4) +
          "\nORDER BY j.message_date DESC, j.message_id DESC LIMIT ?3"),
      chats("SELECT c.ROWID FROM chat c WHERE " + filter::chatOfHandle) {}
// clang-format on

LatestMessages::LatestMessages(Texts& texts, std::string_view columns, Conversations conversations)
    : texts_(texts),
      statements_(columns, schedulingOf(texts)),
      way_(wayFor(texts)),
      present_(storeTime(std::chrono::system_clock::now())) {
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
    std::optional<Rows> rows = texts_.rows(statements_.chat, {handle, *id, count, present_});
    if (!rows || !std::all_of(rows->begin(), rows->end(), datesAgree)) return std::nullopt;
    merged.insert(merged.end(), std::make_move_iterator(rows->begin()),
                  std::make_move_iterator(rows->end()));
  }
  // Each chat's rows are newest first already; a stable merge keeps them so.
  std::stable_sort(merged.begin(), merged.end(), [](const Row& a, const Row& b) {
    return *column<std::int64_t>(a, walked::date) > *column<std::int64_t>(b, walked::date);
  });
  // A message joined to two of the handle's chats came from each: it counts
  // once. Each chat gave the count it was asked for, so what stays is still
  // the newest count of the conversation.
  std::set<std::int64_t> seen;
  Rows latest;
  for (Row& row : merged) {
    if (count >= 0 && latest.size() >= static_cast<std::size_t>(count)) break;
    const auto* id = column<std::int64_t>(row, walked::message);
    if (id != nullptr && !seen.insert(*id).second) continue;
    row.erase(row.begin(), row.begin() + walked::front);
    latest.push_back(std::move(row));
  }
  return latest;
}

Rows LatestMessages::fetch(const std::string& handle, std::int64_t count) const {
  return fetch(way_, handle, count);
}

Rows LatestMessages::fetch(Way way, const std::string& handle, std::int64_t count) const {
  if (way == Way::chatIndex) {
    if (std::optional<Rows> rows = throughChats(handle, count)) return std::move(*rows);
  }
  return texts_.must(statements_.conversation, {handle, count, present_});
}

}  // namespace msgbridge
