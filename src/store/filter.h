#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <cstdint>
#include <string>
#include <string_view>

namespace msgbridge {

// The chat style of a one-to-one conversation.
inline constexpr std::int64_t oneToOne = 45;

// Whether the store records scheduled messages (message.schedule_type):
// statements over a store that does leave the ones still to go out aside.
enum class Scheduling { unrecorded, recorded };

// The conditions every statement over conversations is built from, the chat
// as "c" and the message as "m". The style reaches SQL here and nowhere else;
// the texts are made once, before any statement is.
namespace filter {
// c is a one-to-one chat.
inline const std::string oneToOneChat = "c.style = " + std::to_string(oneToOne);
// c is a one-to-one chat whose identifier is parameter 1.
inline const std::string chatOfHandle = oneToOneChat + " AND c.chat_identifier = ?1";
// m is an ordinary message: no reaction, no other item type.
inline constexpr std::string_view ordinaryMessage =
    "m.item_type = 0 AND m.associated_message_type = 0";
// In a store that records scheduling, the condition, " AND" first, that m
// is no message scheduled to go out later than parameter n, the run's
// present in store time; in any other, nothing. Messages keeps a message the
// person scheduled ("Send Later") as an outgoing row dated when it is to go
// out (schedule_type 2); until then it is no message of the conversation,
// and once its time has passed it is an ordinary one. A NULL anywhere leaves
// the message in.
inline std::string andNotScheduledAfter(Scheduling scheduling, int n) {
  if (scheduling == Scheduling::unrecorded) return "";
  return " AND NOT IFNULL(m.schedule_type = 2 AND m.date > ?" + std::to_string(n) + ", 0)";
}

// The keyset conditions of a conversation's pages. A message's position is
// its date, then its key (the walk of a chat reads both from the join row,
// which the trigger keeps equal to the message's); the parameters from n on
// hold a position's date and key.

// " AND" first: the message stands before the position (?n, ?n+1).
inline std::string andBefore(std::string_view date, std::string_view id, int n) {
  return " AND (" + std::string(date) + ", " + std::string(id) + ") < (?" + std::to_string(n) +
         ", ?" + std::to_string(n + 1) + ")";
}
// " AND" first: m has a date the order can place, an integer. The rows of
// any other date are never listed, and a page must not end on one.
inline constexpr std::string_view andPlacedDate = " AND typeof(m.date) = 'integer'";
// " AND" first: the join row j was recorded after the key ?n and by the
// key ?n+1. Messages never gives a key twice, so a key above the ones seen
// is a message recorded since, whatever its date; read through the join's
// own key (chat_id, message_id), a chat's new messages cost what they are,
// whatever was recorded in other chats.
inline std::string andJoinedAfter(int n) {
  return " AND j.message_id > ?" + std::to_string(n) + " AND j.message_id <= ?" +
         std::to_string(n + 1);
}
// " AND" first: m is one of count keys, the parameters from ?n on.
inline std::string andKeyIn(int n, std::size_t count) {
  std::string sql = " AND m.ROWID IN (";
  for (std::size_t k = 0; k < count; ++k) {
    sql += (k == 0 ? "?" : ", ?") + std::to_string(n + static_cast<int>(k));
  }
  return sql + ")";
}
// " AND" first: m was recorded by the key ?n as a message scheduled to go
// out and stands after the position (?n+1, ?n+2): its time came after that
// position was made, if it has come.
inline std::string andScheduledAfter(int n) {
  return " AND m.ROWID <= ?" + std::to_string(n) +
         " AND m.schedule_type = 2 AND (m.date, m.ROWID) > (?" + std::to_string(n + 1) + ", ?" +
         std::to_string(n + 2) + ")";
}

// The messages of the handle's one-to-one chats, each once: the front of
// the statements over the whole conversation, from "FROM" to a first
// condition that later ones follow with " AND".
inline const std::string inConversation =
    "FROM message m\n"
    "WHERE m.ROWID IN (SELECT j.message_id FROM chat_message_join j\n"
    "    JOIN chat c ON c.ROWID = j.chat_id WHERE " + chatOfHandle + ")\n";
}  // namespace filter

// The middle of every conversation statement: the ordinary messages of every
// one-to-one chat whose identifier is parameter 1. It begins with "FROM" and
// ends after its last condition, so users put a select list ending in a blank
// before it and a tail beginning with a blank after it, and number their own
// parameters from 2.
inline const std::string threadFilter =
    "FROM message m\n"
    "JOIN chat_message_join j ON j.message_id = m.ROWID\n"
    "JOIN chat c ON c.ROWID = j.chat_id\n"
    "WHERE " +
    filter::chatOfHandle + "\n  AND " + std::string(filter::ordinaryMessage);

}  // namespace msgbridge
