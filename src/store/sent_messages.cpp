#include "store/sent_messages.h"

#include <string_view>

#include "store/filter.h"
#include "store/newest_key.h"
#include "store/schema.h"

namespace msgbridge {
namespace {

// Each column by a statement of its own, so that a store lacking one still
// gives the other.
constexpr std::string_view serviceSql = "SELECT service_name FROM chat WHERE guid = ?1 LIMIT 1";
constexpr std::string_view accountSql = "SELECT account_id FROM chat WHERE guid = ?1 LIMIT 1";

// The columns that tell a send's outcome, each where the store has it. A
// store without them (one made by hand; Messages' own all have both) is not
// refused by the layout test for columns only the outcome names: without
// message.error it records no failed send to tell apart, without
// message.is_sent no send still under way. A failing look-up reads as a
// store that has both, so that a failed or unfinished send is never taken
// for a sent one.
struct OutcomeColumns {
  bool error = true;
  bool isSent = true;
};

OutcomeColumns outcomeColumns(const Texts& texts) {
  return {.error = hasColumn(texts, "message", "error").value_or(true),
          .isSent = hasColumn(texts, "message", "is_sent").value_or(true)};
}

// The outcome statement's select list: whether the row failed, whether it
// was sent, each 1 or 0 (NULL for an is_sent that is NULL).
std::string outcomeColumnsOf(const OutcomeColumns& has) {
  return std::string(has.error ? "IFNULL(m.error, 0) <> 0" : "0") + ", " +
         (has.isSent ? "m.is_sent = 1" : "1");
}

bool isOne(const Row& row, std::size_t index) {
  const std::int64_t* value = column<std::int64_t>(row, index);
  return value != nullptr && *value == 1;
}

std::optional<std::string> textOf(const std::optional<Rows>& rows) {
  const std::string* text =
      rows && !rows->empty() ? column<std::string>(rows->front(), 0) : nullptr;
  return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

// clang-format off: the statements' lines kept as SQL.
SentMessages::SentMessages(const Texts& texts)
    : texts_(texts),
      // A chat with no message at all is no conversation to send into.
      chatLookup_(
          "SELECT c.guid FROM chat c\n"
          "JOIN chat_message_join j ON j.chat_id = c.ROWID\n"
          "WHERE " + filter::chatOfHandle + "\n"
          "GROUP BY c.ROWID ORDER BY MAX(j.message_date) DESC LIMIT 1"),
      // A failed row first, then a sent one.
      outcome_(
          "SELECT " + outcomeColumnsOf(outcomeColumns(texts)) + " " + threadFilter +
          " AND m.is_from_me = 1 AND m.ROWID > ?2\n"
          "ORDER BY 1 DESC, 2 DESC LIMIT 1") {}
// clang-format on

std::optional<std::string> SentMessages::chatToSendInto(const std::string& handle) const {
  return textOf(texts_.must(chatLookup_, {handle}));
}

std::int64_t SentMessages::newestKey() const { return newestMessageKey(texts_); }

SentMessages::ChatAccount SentMessages::chatAccount(const std::string& guid) const {
  return {textOf(texts_.rows(serviceSql, {guid})), textOf(texts_.rows(accountSql, {guid}))};
}

SentMessages::Outcome SentMessages::outcomeSince(const std::string& handle,
                                                 std::int64_t key) const {
  const std::optional<Rows> rows = texts_.rows(outcome_, {handle, key});
  if (!rows || rows->empty()) return Outcome::notYetKnown;
  if (isOne(rows->front(), 0)) return Outcome::failed;
  if (isOne(rows->front(), 1)) return Outcome::sent;
  return Outcome::notYetKnown;
}

}  // namespace msgbridge
