#include "jobs/statements.h"

#include "store/filter.h"

namespace msgbridge {

const std::string& recentStatement() {
  static const std::string sql =
      "SELECT c.chat_identifier, MAX(j.message_date), MAX(m.is_from_me)\n"
      "FROM chat c\n"
      "JOIN chat_message_join j ON j.chat_id = c.ROWID\n"
      "JOIN message m ON m.ROWID = j.message_id\n"
      "WHERE c.style = " +
      std::to_string(oneToOne) +
      " AND j.message_date > ?1\n"
      "GROUP BY c.chat_identifier\n"
      "HAVING MAX(m.is_from_me) = 1\n"
      "ORDER BY 2 DESC\n"
      "LIMIT 200";
  return sql;
}

// Each job's select list is written once: both ways must give the same columns.

const LatestStatements& threadsStatements() {
  static const std::string columns = "m.is_from_me, m.date, m.ROWID";
  static const LatestStatements statements{
      .conversation =
          "SELECT " + columns + " " + std::string(threadFilter) + " ORDER BY m.date DESC LIMIT 1",
      .chat = chatWalkSql(columns),
  };
  return statements;
}

const LatestStatements& readStatements() {
  static const std::string columns =
      "m.ROWID, m.is_from_me, m.date, m.cache_has_attachments, m.text, m.attributedBody";
  static const LatestStatements statements{
      .conversation =
          "SELECT " + columns + "\n" + std::string(threadFilter) + " ORDER BY m.date DESC LIMIT ?2",
      .chat = chatWalkSql(columns),
  };
  return statements;
}

}  // namespace msgbridge
