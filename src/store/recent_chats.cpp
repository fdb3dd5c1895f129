#include "store/recent_chats.h"

#include <algorithm>
#include <cctype>

#include "store/iso_time.h"
#include "store/layout.h"
#include "store/schema.h"

namespace msgbridge {
namespace {

// Whether a declared type gives a column text affinity: then "is_from_me = 1"
// compares with the text '1', where the window's MAX(is_from_me) = 1
// compares with the number; only other affinities compare values as stored.
bool textAffinity(std::string type) {
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto has = [&](std::string_view part) { return type.find(part) != std::string::npos; };
  return !has("INT") && (has("CHAR") || has("CLOB") || has("TEXT"));
}

// Whether the store-wide search behind the leading column visited every
// value and found no is_from_me above 1.
bool noneAboveOne(const Texts& texts, std::string_view leading) {
  const std::optional<Rows> above = texts.rows(RecentStatements::aboveOne(leading));
  if (!above || above->empty()) return false;
  const auto* found = column<std::int64_t>(above->front(), 0);
  const auto* complete = column<std::int64_t>(above->front(), 1);
  return found != nullptr && *found == 0 && complete != nullptr && *complete == 1;
}

RecentChats::Way wayFor(const Texts& texts) {
  using Way = RecentChats::Way;
  const std::optional<Rows> found = texts.rows(RecentStatements::joinIndexAndFromMeType);
  if (!found || found->empty()) return Way::window;
  const auto* indexed = column<std::int64_t>(found->front(), 0);
  const auto* type = column<std::string>(found->front(), 1);
  // A column declared without a type reads as an empty text.
  if (indexed == nullptr || *indexed != 1 || type == nullptr || textAffinity(*type)) {
    return Way::window;
  }
  const std::optional<Rows> leads = texts.rows(RecentStatements::fromMeIndexes);
  if (!leads) return Way::window;
  for (const std::string_view leading : RecentStatements::steppedColumns) {
    const bool present = std::any_of(leads->begin(), leads->end(), [&](const Row& row) {
      const auto* name = column<std::string>(row, 0);
      return name != nullptr && *name == leading;
    });
    if (present) return noneAboveOne(texts, leading) ? Way::chatIndex : Way::window;
  }
  return Way::window;
}

}  // namespace

const std::string RecentStatements::joinIndexAndFromMeType =
    "SELECT " + std::string(hasJoinIndexSql) +
    ", (SELECT type FROM pragma_table_info('message') WHERE name = 'is_from_me')";

const std::string_view RecentStatements::fromMeIndexes =
    "SELECT (SELECT name FROM pragma_index_info(l.name) WHERE seqno = 0)"
    " FROM pragma_index_list('message') l WHERE l.partial = 0"
    " AND (SELECT name FROM pragma_index_info(l.name) WHERE seqno = 1) = 'is_from_me'";

// Whether a message has an is_from_me above 1 in SQLite's order (texts and
// blobs above every number), found by stepping through the distinct values
// of the index's leading column, each step an index search: NULL, then
// each value from the least. Past 64 values it gives up, as a column of
// many values would make the steps cost more than the window.
// clang-format off: the statements' lines kept as SQL.
std::string RecentStatements::aboveOne(std::string_view leading) {
  const std::string l(leading);
  return "WITH RECURSIVE step(value, n) AS (\n"
         "  SELECT (SELECT MIN(" + l + ") FROM message), 1\n"
         "  UNION ALL\n"
         "  SELECT (SELECT MIN(" + l + ") FROM message WHERE " + l + " > step.value), n + 1\n"
         "  FROM step WHERE step.value IS NOT NULL AND n < 64)\n"
         "SELECT EXISTS (SELECT 1 FROM message WHERE " + l + " IS NULL AND is_from_me > 1)\n"
         "  OR EXISTS (SELECT 1 FROM step WHERE EXISTS (SELECT 1 FROM message\n"
         "    WHERE " + l + " = step.value AND is_from_me > 1)),\n"
         "  (SELECT value IS NULL FROM step ORDER BY n DESC LIMIT 1)";
}

RecentStatements::RecentStatements(Scheduling scheduling)
    : window(
          "SELECT c.chat_identifier, MAX(j.message_date), MAX(m.is_from_me)\n"
          "FROM chat c\n"
          "JOIN chat_message_join j ON j.chat_id = c.ROWID\n"
          "JOIN message m ON m.ROWID = j.message_id\n"
          "WHERE " + filter::oneToOneChat + " AND j.message_date > ?1" +
          filter::andNotScheduledAfter(scheduling, 2) + "\n"
          "GROUP BY c.chat_identifier\n"
          "HAVING MAX(m.is_from_me) = 1\n"
          "ORDER BY 2 DESC\n"
          "LIMIT " + std::to_string(mostChats)),
      // The groups are sorted by their newest join row in the window (whose
      // message exists, as the window's join demands) before any search for
      // the user's messages; the searches then run group by group, only
      // until the limit is reached. Where no is_from_me is above 1, the
      // window's MAX(m.is_from_me) = 1 holds exactly when such a row exists.
      chats(
          "SELECT g.identifier, g.latest FROM (\n"
          "  SELECT c.chat_identifier AS identifier,\n"
          "    MAX((SELECT j.message_date FROM chat_message_join j\n"
          "         JOIN message m ON m.ROWID = j.message_id\n"
          "         WHERE j.chat_id = c.ROWID AND j.message_date > ?1" +
          filter::andNotScheduledAfter(scheduling, 2) + "\n"
          "         ORDER BY j.message_date DESC LIMIT 1)) AS latest\n"
          "  FROM chat c WHERE " + filter::oneToOneChat + "\n"
          "  GROUP BY c.chat_identifier HAVING latest IS NOT NULL\n"
          "  ORDER BY 2 DESC) g\n"
          "WHERE EXISTS (SELECT 1 FROM chat c\n"
          "  JOIN chat_message_join j ON j.chat_id = c.ROWID\n"
          "  JOIN message m ON m.ROWID = j.message_id\n"
          "  WHERE " + filter::oneToOneChat + " AND c.chat_identifier IS g.identifier\n"
          "    AND j.message_date > ?1 AND m.is_from_me = 1" +
          filter::andNotScheduledAfter(scheduling, 2) + ")\n"
          "LIMIT " + std::to_string(mostChats)) {}
// clang-format on

RecentChats::RecentChats(Texts& texts)
    : texts_(texts),
      statements_(schedulingOf(texts)),
      way_(wayFor(texts)) {
  // The window's statement visits the same pages again and again, which a
  // memory map spares most of their time; the chat index's way visits each
  // page about once, and a map would cost more than it saves.
  if (way_ == Way::window) texts.mapPages();
}

std::optional<Rows> RecentChats::throughChats(std::int64_t cutoff, std::int64_t present) const {
  return texts_.rows(statements_.chats, {cutoff, present});
}

Rows RecentChats::fetch(std::int64_t cutoff, std::int64_t present) const {
  return fetch(way_, cutoff, present);
}

Rows RecentChats::fetch(Way way, std::int64_t cutoff, std::int64_t present) const {
  if (way == Way::chatIndex) {
    if (std::optional<Rows> rows = throughChats(cutoff, present)) return std::move(*rows);
  }
  return texts_.must(statements_.window, {cutoff, present});
}

}  // namespace msgbridge
