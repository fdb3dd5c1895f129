#include "store/whole_messages.h"

#include <algorithm>

#include "store/filter.h"
#include "store/schema.h"

namespace msgbridge {
namespace {

// A store date below this counts seconds, as isoTime reads it.
constexpr std::int64_t secondsBelow = 100000000000;
constexpr std::int64_t nanosecondsPerSecond = 1000000000;

// U+FFFC in the text, or its UTF-8 bytes anywhere in the archived body,
// where an attachment stands in the message.
constexpr std::string_view holdsAFile =
    "(IFNULL(instr(m.text, char(65532)), 0) > 0"
    " OR IFNULL(instr(m.attributedBody, X'EFBFBC'), 0) > 0)";

}  // namespace

std::string WholeMessages::andWholeSql(bool attachmentsRecorded) {
  std::string sql = " AND EXISTS (SELECT 1 FROM chat_message_join w WHERE w.message_id = m.ROWID)";
  if (attachmentsRecorded) {
    sql += " AND (NOT " + std::string(holdsAFile) +
           " OR EXISTS (SELECT 1 FROM message_attachment_join a WHERE a.message_id = m.ROWID))";
  }
  return sql;
}

std::string WholeMessages::notWholeSql(bool attachmentsRecorded) {
  // The statement's lines kept as SQL.
  // clang-format off
  return "SELECT m.ROWID FROM message m\n"
         "WHERE (m.date BETWEEN ?1 AND ?2 OR m.date BETWEEN ?3 AND ?4)\n"
         "  AND +m.ROWID > ?5 AND +m.ROWID <= ?6\n"
         "  AND " + std::string(filter::ordinaryMessage) + "\n"
         "  AND NOT (1" + andWholeSql(attachmentsRecorded) + ")\n"
         "LIMIT ?7";
  // clang-format on
}

WholeMessages::WholeMessages(const Texts& texts) : texts_(texts) {
  const bool recorded = hasColumn(texts, "message_attachment_join", "message_id").value_or(false);
  andWhole_ = andWholeSql(recorded);
  notWhole_ = notWholeSql(recorded);
}

std::vector<std::int64_t> WholeMessages::notWholeYet(std::int64_t present, std::int64_t above,
                                                     std::int64_t newest) const {
  constexpr std::int64_t most = 1000;
  const std::int64_t seconds = present / nanosecondsPerSecond;
  const std::int64_t span = window / nanosecondsPerSecond;
  const Rows rows = texts_.must(
      notWhole_, {present - window, present + window, std::max(seconds - span, std::int64_t{0}),
                  std::min(seconds + span, secondsBelow - 1), above, newest, most});
  std::vector<std::int64_t> keys;
  for (const Row& row : rows) {
    if (const auto* key = column<std::int64_t>(row, 0)) keys.push_back(*key);
  }
  // Sorted here: an ORDER BY the key would draw the planner to the key's
  // range, which on a latest page is the whole table.
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<std::int64_t> WholeMessages::wholeOf(const std::vector<std::int64_t>& keys) const {
  std::vector<std::int64_t> whole;
  if (keys.empty()) return whole;
  std::string sql = "SELECT m.ROWID FROM message m WHERE m.ROWID IN (";
  for (std::size_t k = 0; k < keys.size(); ++k) {
    sql += (k == 0 ? "?" : ", ?") + std::to_string(k + 1);
  }
  sql += ")" + andWhole_;
  for (const Row& row : texts_.must(sql, Args(keys.begin(), keys.end()))) {
    if (const auto* key = column<std::int64_t>(row, 0)) whole.push_back(*key);
  }
  return whole;
}

}  // namespace msgbridge
