#include "store/sent_messages.h"

#include <string_view>

#include "store/filter.h"

namespace msgbridge {
namespace {

constexpr std::string_view newestKeySql = "SELECT MAX(ROWID) FROM message";

// Each column by a statement of its own, so that a store lacking one still
// gives the other.
constexpr std::string_view serviceSql = "SELECT service_name FROM chat WHERE guid = ?1 LIMIT 1";
constexpr std::string_view accountSql = "SELECT account_id FROM chat WHERE guid = ?1 LIMIT 1";

constexpr std::string_view errorColumnSql =
    "SELECT 1 FROM pragma_table_info('message') WHERE name = 'error'";

// Messages records a send it cannot deliver at once, with a non-zero error
// (22, or 4 for carrier texts): that row confirms nothing. A store without
// the column (one made by hand; Messages' own all have it) records no failed
// send to leave out, and is not refused by the layout test for a column only
// this statement names. A failing look-up reads as a store that records
// failures, so that a failed send is never taken for a confirmed one.
bool recordsFailures(const Texts& texts) {
  std::optional<Rows> rows = texts.rows(errorColumnSql);
  return !rows || !rows->empty();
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
      confirmation_(
          "SELECT m.ROWID " + threadFilter + " AND m.is_from_me = 1" +
          (recordsFailures(texts) ? " AND IFNULL(m.error, 0) = 0" : "") +
          " AND m.ROWID > ?2 LIMIT 1") {}
// clang-format on

std::optional<std::string> SentMessages::chatToSendInto(const std::string& handle) const {
  return textOf(texts_.must(chatLookup_, {handle}));
}

std::int64_t SentMessages::newestKey() const {
  const Rows rows = texts_.must(newestKeySql);
  const std::int64_t* newest = rows.empty() ? nullptr : column<std::int64_t>(rows.front(), 0);
  return newest != nullptr ? *newest : 0;
}

SentMessages::ChatAccount SentMessages::chatAccount(const std::string& guid) const {
  return {textOf(texts_.rows(serviceSql, {guid})), textOf(texts_.rows(accountSql, {guid}))};
}

bool SentMessages::recordedSince(const std::string& handle, std::int64_t key) const {
  const std::optional<Rows> rows = texts_.rows(confirmation_, {handle, key});
  return rows && !rows->empty();
}

}  // namespace msgbridge
