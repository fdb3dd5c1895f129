#include "store/latest_messages.h"

#include <algorithm>
#include <cctype>
#include <chrono>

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

// The messages of the handle's one-to-one chats, each once: the front of
// the statements over the whole conversation.
const std::string inConversation =
    "FROM message m\n"
    "WHERE m.ROWID IN (SELECT j.message_id FROM chat_message_join j\n"
    "    JOIN chat c ON c.ROWID = j.chat_id WHERE " + filter::chatOfHandle + ")\n";

// One chat newest first through the join index, with the conditions given
// (" AND" first, from ?5 on) besides the conversation's own. ?1 and the
// chat's own conditions again, so that the statement alone says which
// messages it reads, whatever chat ROWID it is given.
std::string chatWalk(std::string_view columns, Scheduling scheduling, const std::string& more) {
  // clang-format off: the statement's lines kept as SQL.
  return "SELECT j.message_date, m.date, j.message_id, " + std::string(columns) + "\n"
         "FROM chat c\n"
         "JOIN chat_message_join j ON j.chat_id = c.ROWID\n"
         "JOIN message m ON m.ROWID = j.message_id\n"
         "WHERE c.ROWID = ?2 AND " + filter::chatOfHandle + "\n"
         "  AND " + std::string(filter::ordinaryMessage) +
         filter::andNotScheduledAfter(scheduling, 4) + more +
         "\nORDER BY j.message_date DESC, j.message_id DESC LIMIT ?3";
  // clang-format on
}

// Messages recorded since a page was made, with the conditions given (" AND"
// first, from ?4 on), in the order given, at most ?2. Each is looked up
// among the conversation's by its own key: few messages are recorded
// between two pages, the conversation may hold a great many, and the order
// follows an index, so a statement stops at its count.
std::string sinceStatement(std::string_view columns, Scheduling scheduling,
                           const std::string& since, std::string_view order) {
  // clang-format off: the statement's lines kept as SQL.
  return "SELECT m.date, m.ROWID, " + std::string(columns) + "\n"
         "FROM message m\n"
         "WHERE EXISTS (SELECT 1 FROM chat_message_join j JOIN chat c ON c.ROWID = j.chat_id\n"
         "    WHERE j.message_id = m.ROWID AND " + filter::chatOfHandle + ")\n"
         "  AND " + std::string(filter::ordinaryMessage) +
         filter::andNotScheduledAfter(scheduling, 3) + std::string(filter::andPlacedDate) +
         "\n " + since +
         "\nORDER BY " + std::string(order) + " LIMIT ?2";
  // clang-format on
}

// A walked row's position: its message date (the join date agrees) and key.
MessagePosition walkedPosition(const Row& row) {
  return {*column<std::int64_t>(row, walked::messageDate),
          *column<std::int64_t>(row, walked::message)};
}

// Rows whose first two columns are a message's date and key, with the
// position taken out of them.
PositionedRows positioned(Rows rows) {
  PositionedRows out;
  out.reserve(rows.size());
  for (Row& row : rows) {
    const auto* date = column<std::int64_t>(row, 0);
    const auto* id = column<std::int64_t>(row, 1);
    if (date == nullptr || id == nullptr) continue;  // the statements admit none
    const MessagePosition position{*date, *id};
    row.erase(row.begin(), row.begin() + 2);
    out.push_back({position, std::move(row)});
  }
  return out;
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
          "SELECT " + std::string(columns) + "\n" + inConversation +
          "  AND " + std::string(filter::ordinaryMessage) +
          filter::andNotScheduledAfter(scheduling, 3) +
          "\nORDER BY m.date DESC, m.ROWID DESC LIMIT ?2"),
      chat(chatWalk(columns, scheduling, "")),
      chats("SELECT c.ROWID FROM chat c WHERE " + filter::chatOfHandle),
      conversationBefore(
          "SELECT m.date, m.ROWID, " + std::string(columns) + "\n" + inConversation +
          "  AND " + std::string(filter::ordinaryMessage) +
          filter::andNotScheduledAfter(scheduling, 3) + std::string(filter::andPlacedDate) +
          "\n " + filter::andBefore("m.date", "m.ROWID", 4) + " AND m.ROWID <= ?6"
          "\nORDER BY m.date DESC, m.ROWID DESC LIMIT ?2"),
      chatBefore(chatWalk(columns, scheduling,
                          filter::andBefore("j.message_date", "j.message_id", 5) +
                              " AND m.ROWID <= ?7")),
      recordedSince(sinceStatement(columns, scheduling, filter::andRecordedAfter(4),
                                   "m.ROWID")),
      dueSince(scheduling == Scheduling::recorded
                   ? sinceStatement(columns, scheduling, filter::andScheduledAfter(4),
                                    "m.date, m.ROWID")
                   : std::string()) {}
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

std::optional<Rows> LatestMessages::walk(const std::string& sql, const std::string& handle,
                                         std::int64_t count, const Args& after) const {
  const std::optional<Rows> chats = texts_.rows(statements_.chats, {handle});
  if (!chats) return std::nullopt;
  Rows merged;
  for (const Row& chat : *chats) {
    const auto* id = column<std::int64_t>(chat, 0);
    if (id == nullptr) return std::nullopt;
    Args args{handle, *id, count, present_};
    args.insert(args.end(), after.begin(), after.end());
    std::optional<Rows> rows = texts_.rows(sql, args);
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
  Rows latest;
  for (Row& row : merged) {
    if (count >= 0 && latest.size() >= static_cast<std::size_t>(count)) break;
    if (!latest.empty() && walkedPosition(latest.back()) == walkedPosition(row)) continue;
    latest.push_back(std::move(row));
  }
  return latest;
}

std::optional<Rows> LatestMessages::throughChats(const std::string& handle,
                                                 std::int64_t count) const {
  std::optional<Rows> rows = walk(statements_.chat, handle, count, {});
  if (rows) {
    for (Row& row : *rows) row.erase(row.begin(), row.begin() + walked::front);
  }
  return rows;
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

PositionedRows LatestMessages::before(const std::string& handle, MessagePosition position,
                                      std::int64_t newest, std::int64_t count) const {
  if (way_ == Way::chatIndex) {
    if (std::optional<Rows> rows =
            walk(statements_.chatBefore, handle, count, {position.date, position.id, newest})) {
      PositionedRows out;
      out.reserve(rows->size());
      for (Row& row : *rows) {
        const MessagePosition at = walkedPosition(row);
        row.erase(row.begin(), row.begin() + walked::front);
        out.push_back({at, std::move(row)});
      }
      return out;
    }
  }
  return positioned(texts_.must(statements_.conversationBefore,
                                {handle, count, present_, position.date, position.id, newest}));
}

PositionedRows LatestMessages::recordedSince(const std::string& handle, std::int64_t seen,
                                             MessagePosition due, std::int64_t newest,
                                             std::int64_t count) const {
  PositionedRows rows;
  if (!statements_.dueSince.empty()) {
    rows = positioned(
        texts_.must(statements_.dueSince, {handle, count, present_, seen, due.date, due.id}));
  }
  const std::int64_t left = count - static_cast<std::int64_t>(rows.size());
  if (left > 0) {
    PositionedRows recorded =
        positioned(texts_.must(statements_.recordedSince, {handle, left, present_, seen, newest}));
    rows.insert(rows.end(), std::make_move_iterator(recorded.begin()),
                std::make_move_iterator(recorded.end()));
  }
  return rows;
}

}  // namespace msgbridge
