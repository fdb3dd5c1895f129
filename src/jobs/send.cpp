#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/reply.h"
#include "app/request_checks.h"
#include "app/stop.h"
#include "jobs/jobs.h"
#include "sending/send.h"
#include "store/filter.h"
#include "store/texts.h"
#include "text/unicode.h"

namespace msgbridge {
namespace {

constexpr std::size_t longestText = 2000;  // characters, after trimming

// Messages records a sent message within moments; past about 6 s the reply
// goes out unconfirmed rather than keep the host waiting.
constexpr int confirmationAttempts = 20;
constexpr std::chrono::milliseconds attemptPause{300};

// The one-to-one chat with the handle whose latest message is newest; a chat
// with no message at all is no conversation to send into.
std::string chatLookupSql() {
  return "SELECT c.guid FROM chat c\n"
         "JOIN chat_message_join j ON j.chat_id = c.ROWID\n"
         "WHERE c.style = " + std::to_string(oneToOne) +
         " AND c.chat_identifier = ?1\n"
         "GROUP BY c.ROWID ORDER BY MAX(j.message_date) DESC LIMIT 1";
}

constexpr std::string_view baselineSql = "SELECT MAX(ROWID) FROM message";

// A message the user sent in the conversation, newer than the baseline, that
// Messages recorded without error. Any one-to-one chat with the handle
// counts, and the text is not compared: Messages may record the send in
// another chat of the same conversation. Messages records a send it cannot
// deliver at once, with a non-zero error (22, or 4 for carrier texts): that
// row confirms nothing. A store without the error column (one made by hand;
// Messages' own all have it) records no failed send to leave out, and is not
// refused by the layout test for a column only this statement names.
enum class FailedSends { recorded, notRecorded };

std::string confirmationSql(FailedSends failed) {
  return "SELECT m.ROWID " + std::string(threadFilter) + " AND m.is_from_me = 1" +
         (failed == FailedSends::recorded ? " AND IFNULL(m.error, 0) = 0" : "") +
         " AND m.ROWID > ?2 LIMIT 1";
}

constexpr std::string_view errorColumnSql =
    "SELECT 1 FROM pragma_table_info('message') WHERE name = 'error'";

// Asked once, before the hand-over; a failing look-up reads as a store that
// records failures, so that a failed send is never taken for a confirmed one.
FailedSends failedSends(const Texts& store) {
  std::optional<Rows> rows = store.rows(errorColumnSql);
  return rows && rows->empty() ? FailedSends::notRecorded : FailedSends::recorded;
}

// The chat's service and account as the store names them, for the second
// way of sending. Not part of the layout test: a store without either column
// would then end every job with status 6, where only a send that needs a
// second try uses them. Each column is read by a statement of its own, so
// that a store lacking one still gives the other.
constexpr std::string_view serviceSql = "SELECT service_name FROM chat WHERE guid = ?1 LIMIT 1";
constexpr std::string_view accountSql = "SELECT account_id FROM chat WHERE guid = ?1 LIMIT 1";

struct Outgoing {
  std::string handle;  // as given: it must match the chat's identifier exactly
  std::string words;   // trimmed
};

// The request's fields, checked before the store is opened so that a bad
// request is told as such whatever the state of the store.
Outgoing checkedRequest(const Request& in) {
  std::string person = handle(in);
  auto text = in.find("text");
  if (text == in.end() || !text->is_string()) stop(Stop::badInput);
  std::string_view words = trimBlanks(text->get_ref<const std::string&>());
  if (words.empty() || characterCount(words) > longestText) stop(Stop::badInput);
  return {std::move(person), std::string(words)};
}

std::string chatGuid(const Texts& store, const std::string& handle) {
  Rows chats = store.must(chatLookupSql(), {handle});
  const std::string* guid = chats.empty() ? nullptr : column<std::string>(chats.front(), 0);
  if (guid == nullptr) stop(Stop::noThread);
  return *guid;
}

// The newest message key before sending; an empty message table gives 0.
std::int64_t baseline(const Texts& store) {
  Rows rows = store.must(baselineSql);
  const std::int64_t* highest = rows.empty() ? nullptr : column<std::int64_t>(rows.front(), 0);
  return highest != nullptr ? *highest : 0;
}

// The chat's column as text; a statement that fails, no row, or a value
// that is no text give nothing.
std::optional<std::string> chatText(const Texts& store, std::string_view sql,
                                    const std::string& chat) {
  std::optional<Rows> rows = store.rows(sql, {chat});
  const std::string* text =
      rows && !rows->empty() ? column<std::string>(rows->front(), 0) : nullptr;
  return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

// Where the second try goes: the chat's service and account, read before
// the hand-over so that sending never has to come back to the store.
struct ChatAccount {
  Service service;
  std::string account;  // empty when the store names none
};

ChatAccount chatAccount(const Texts& store, const std::string& chat) {
  const std::optional<std::string> serviceName = chatText(store, serviceSql, chat);
  return {chatService(serviceName ? &*serviceName : nullptr, chat),
          chatText(store, accountSql, chat).value_or("")};
}

// Watches the store for the sent message. A statement that fails (the store
// locked past its time-out, say) only means this attempt saw nothing.
bool confirmed(const Texts& store, const std::string& handle, std::int64_t since,
               FailedSends failed) {
  const std::string sql = confirmationSql(failed);
  for (int attempt = 0; attempt < confirmationAttempts; ++attempt) {
    std::this_thread::sleep_for(attemptPause);
    std::optional<Rows> rows = store.rows(sql, {handle, since});
    if (rows && !rows->empty()) return true;
  }
  return false;
}

}  // namespace

void sendJob(const Request& in) {
  const Outgoing outgoing = checkedRequest(in);
  const Texts store = Texts::ready();
  const std::string chat = chatGuid(store, outgoing.handle);
  // Taken before the hand-over, so that the sent message is newer than it.
  const std::int64_t before = baseline(store);
  const ChatAccount account = chatAccount(store, chat);
  const FailedSends failed = failedSends(store);
  send(outgoing.words, Recipient{.chat = chat,
                                 .handle = outgoing.handle,
                                 .service = account.service,
                                 .account = account.account});
  answer(Reply{{"sent", true}, {"confirmed", confirmed(store, outgoing.handle, before, failed)}});
}

}  // namespace msgbridge
