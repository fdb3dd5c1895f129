#include "store/page_statements.h"

#include "store/chat_walk.h"
#include "store/page_cursor.h"

namespace msgbridge {
namespace {

// Messages of the conversation looked up by their own keys, with the
// conditions given (" AND" first, from ?4 on), in the order given, at most
// ?2: few messages are due or held, the conversation may hold a great
// many, and the order follows an index, so a statement stops at its count.
std::string byKey(std::string_view columns, Scheduling scheduling, const std::string& more,
                  std::string_view order) {
  // The statement's lines kept as SQL.
  // clang-format off
  return "SELECT m.date, m.ROWID, " + std::string(columns) + "\n"
         "FROM message m\n"
         "WHERE EXISTS (SELECT 1 FROM chat_message_join j JOIN chat c ON c.ROWID = j.chat_id\n"
         "    WHERE j.message_id = m.ROWID AND " + filter::chatOfHandle + ")\n"
         "  AND " + std::string(filter::ordinaryMessage) +
         filter::andNotScheduledAfter(scheduling, 3) + std::string(filter::andPlacedDate) +
         "\n " + more +
         "\nORDER BY " + std::string(order) + " LIMIT ?2";
  // clang-format on
}

// One chat's join rows by key, the walk's parameters first.
std::string joinedSinceOf(std::string_view columns, Scheduling scheduling) {
  return oneChat("m.date, m.ROWID", columns, scheduling,
                 std::string(filter::andPlacedDate) + filter::andJoinedAfter(5), "j.message_id");
}

}  // namespace

// The statements' lines kept as SQL.
// clang-format off
PageStatements::PageStatements(std::string_view columns, Scheduling scheduling,
                               std::string_view andWhole)
    : conversationBefore(
          "SELECT m.date, m.ROWID, " + std::string(columns) + "\n" + filter::inConversation +
          "  AND " + std::string(filter::ordinaryMessage) +
          filter::andNotScheduledAfter(scheduling, 3) + std::string(filter::andPlacedDate) +
          "\n " + filter::andBefore("m.date", "m.ROWID", 4) + " AND m.ROWID <= ?6"
          "\nORDER BY m.date DESC, m.ROWID DESC LIMIT ?2"),
      chatBefore(chatWalk(columns, scheduling,
                          filter::andBefore("j.message_date", "j.message_id", 5) +
                              " AND m.ROWID <= ?7")),
      joinedSince(joinedSinceOf(columns, scheduling)),
      dueSince(scheduling == Scheduling::recorded
                   ? byKey(columns, scheduling, filter::andScheduledAfter(4), "m.date, m.ROWID")
                   : std::string()),
      heldWhole(byKey(columns, scheduling, filter::andKeyIn(4, mostHeld) + std::string(andWhole),
                      "m.ROWID")),
      byKeys(byKey(columns, scheduling, filter::andKeyIn(4, keysAsked), "m.ROWID")) {}
// clang-format on

}  // namespace msgbridge
