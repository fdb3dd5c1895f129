#include "store/chat_walk.h"

#include <algorithm>
#include <cctype>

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

// A walked row's join date and message date: the walk stands for the
// conversation statement only where they are the same integer.
bool datesAgree(const Row& row) {
  const auto* joined = column<std::int64_t>(row, walked::joinDate);
  const auto* dated = column<std::int64_t>(row, walked::messageDate);
  return joined != nullptr && dated != nullptr && *joined == *dated;
}

// A walked row's position: its message date (the join date agrees) and key.
MessagePosition walkedPosition(const Row& row) {
  return {*column<std::int64_t>(row, walked::messageDate),
          *column<std::int64_t>(row, walked::message)};
}

}  // namespace

const std::string joinTriggerAndIndexSql =
    "SELECT (SELECT sql FROM sqlite_master WHERE type = 'trigger'"
    " AND name = 'update_message_date_after_update_on_message' AND tbl_name = 'message'), " +
    std::string(hasJoinIndexSql);

const std::string handleChatsSql = "SELECT c.ROWID FROM chat c WHERE " + filter::chatOfHandle;

FetchWay fetchWayOf(const Texts& texts) {
  const std::optional<Rows> found = texts.rows(joinTriggerAndIndexSql);
  if (!found || found->empty()) return FetchWay::conversation;
  const auto* trigger = column<std::string>(found->front(), 0);
  const auto* indexed = column<std::int64_t>(found->front(), 1);
  if (trigger == nullptr || indexed == nullptr || *indexed != 1) return FetchWay::conversation;
  const std::string sql = normalised(*trigger);
  const bool follows =
      sql.find(triggerFires) != std::string::npos && sql.find(triggerFollows) != std::string::npos;
  return follows ? FetchWay::chatIndex : FetchWay::conversation;
}

PositionedRows positioned(Rows rows) {
  PositionedRows out;
  out.reserve(rows.size());
  for (Row& row : rows) {
    const auto* date = column<std::int64_t>(row, 0);
    const auto* id = column<std::int64_t>(row, 1);
    if (date == nullptr || id == nullptr) continue;
    const MessagePosition position{*date, *id};
    row.erase(row.begin(), row.begin() + 2);
    out.push_back({position, std::move(row)});
  }
  return out;
}

std::string oneChat(std::string_view front, std::string_view columns, Scheduling scheduling,
                    const std::string& more, std::string_view order) {
  // The statement's lines kept as SQL.
  // clang-format off
  return "SELECT " + std::string(front) + ", " + std::string(columns) + "\n"
         "FROM chat c\n"
         "JOIN chat_message_join j ON j.chat_id = c.ROWID\n"
         "JOIN message m ON m.ROWID = j.message_id\n"
         "WHERE c.ROWID = ?2 AND " + filter::chatOfHandle + "\n"
         "  AND " + std::string(filter::ordinaryMessage) +
         filter::andNotScheduledAfter(scheduling, 4) + more +
         "\nORDER BY " + std::string(order) + " LIMIT ?3";
  // clang-format on
}

std::string chatWalk(std::string_view columns, Scheduling scheduling, const std::string& more) {
  return oneChat("j.message_date, m.date, j.message_id", columns, scheduling, more,
                 "j.message_date DESC, j.message_id DESC");
}

std::optional<PositionedRows> walkChats(const Texts& texts, const std::string& sql,
                                        const std::string& handle, std::int64_t count,
                                        std::int64_t present, const Args& after) {
  const std::optional<Rows> chats = texts.rows(handleChatsSql, {handle});
  if (!chats) return std::nullopt;
  Rows merged;
  for (const Row& chat : *chats) {
    const auto* id = column<std::int64_t>(chat, 0);
    if (id == nullptr) return std::nullopt;
    Args args{handle, *id, count, present};
    args.insert(args.end(), after.begin(), after.end());
    std::optional<Rows> rows = texts.rows(sql, args);
    if (!rows || !std::all_of(rows->begin(), rows->end(), datesAgree)) return std::nullopt;
    merged.insert(merged.end(), std::make_move_iterator(rows->begin()),
                  std::make_move_iterator(rows->end()));
  }
  // Each chat's rows are newest first already, by date and then key, the
  // conversation's order.
  std::sort(merged.begin(), merged.end(),
            [](const Row& a, const Row& b) { return walkedPosition(a) > walkedPosition(b); });
  // A message joined to two of the handle's chats came from each: it counts
  // once. Each chat gave the count it was asked for, so what stays is still
  // the newest count of the conversation.
  PositionedRows latest;
  for (Row& row : merged) {
    if (count >= 0 && latest.size() >= static_cast<std::size_t>(count)) break;
    const MessagePosition at = walkedPosition(row);
    if (!latest.empty() && latest.back().position == at) continue;
    row.erase(row.begin(), row.begin() + walked::front);
    latest.push_back({at, std::move(row)});
  }
  return latest;
}

}  // namespace msgbridge
