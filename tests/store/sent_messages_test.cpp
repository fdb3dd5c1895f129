#include "store/sent_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/in_process.h"
#include "support/schema_edit.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {

// Outcomes by name in the tests' reports.
static void PrintTo(SentMessages::Outcome outcome, std::ostream* out) {
  switch (outcome) {
    case SentMessages::Outcome::sent:
      *out << "sent";
      return;
    case SentMessages::Outcome::failed:
      *out << "failed";
      return;
    case SentMessages::Outcome::notYetKnown:
      *out << "notYetKnown";
      return;
  }
}

namespace {

using testing::MessageSpec;
using testing::schemaWith;
using testing::StoreFixture;
using testing::TempDir;
using Outcome = SentMessages::Outcome;

const std::string person = "+15551234567";
const std::string personChat = "iMessage;-;+15551234567";

// The schema without the columns that tell a send's outcome, as a store
// made by hand may lack them; Messages' own have both.
std::string withoutError() { return schemaWith(" error INTEGER DEFAULT 0,", ""); }
std::string withoutIsSent() { return schemaWith(", is_sent INTEGER DEFAULT 0", ""); }
std::string withoutEither() {
  return schemaWith(", is_sent INTEGER DEFAULT 0", "", withoutError());
}

enum class From { them, me };

// An ordinary message of a conversation.
MessageSpec said(const std::string& text, std::int64_t date, From from = From::them) {
  return {.text = text, .date = date, .fromMe = from == From::me ? 1 : 0};
}

// A store at a fresh path, written through a connection of its own as
// Messages writes it, and read as the tool reads it.
class SentStore {
 public:
  explicit SentStore(std::string_view schema = testing::storeSchema)
      : fixture_(dir_ / "chat.db", schema) {}

  std::int64_t chat(const std::string& guid, const std::string& identifier = person,
                    std::int64_t style = 45) {
    return fixture_.addChat(identifier, style, guid);
  }
  std::int64_t message(std::int64_t chat, const MessageSpec& said) {
    return fixture_.addMessage(chat, said);
  }
  // Sets the message's columns: "error = 22, is_sent = 0".
  void set(std::int64_t message, const std::string& columns) {
    fixture_.exec("UPDATE message SET " + columns + " WHERE ROWID = " + std::to_string(message));
  }
  // An outgoing ordinary message of the chat, dated after every other, with
  // those columns set (none: as the schema's defaults leave them).
  std::int64_t sent(std::int64_t chat, const std::string& columns = "") {
    const std::int64_t message = fixture_.addMessage(chat, said("hello", 900, From::me));
    if (!columns.empty()) set(message, columns);
    return message;
  }
  // Two such messages of the chat, one marked sent and one marked failed:
  // whichever counted would be seen.
  void sentAndFailed(std::int64_t chat, const MessageSpec& said = {.date = 900, .fromMe = 1}) {
    set(message(chat, said), "is_sent = 1");
    set(message(chat, said), "error = 22");
  }
  void exec(std::string_view sql) { fixture_.exec(sql); }

  // The tool's connection, opened as the tool opens it on first use.
  const Texts& texts() {
    if (!texts_) texts_.emplace(testing::openedAt(fixture_.file()));
    return *texts_;
  }

 private:
  TempDir dir_;
  StoreFixture fixture_;
  std::optional<Texts> texts_;
};

TEST(SentMessagesTest, TheChatToSendIntoIsTheOneToOneChatWithTheNewestMessage) {
  struct Case {
    const char* name;
    std::function<void(SentStore&)> make;
    std::optional<std::string> chosen;  // the chat's GUID; nothing: no conversation
    std::string handle = person;
  };
  const std::vector<Case> cases = {
      {"the later chat is newer",
       [](SentStore& store) {
         store.message(store.chat("a"), said("old", 100));
         store.message(store.chat("b"), said("new", 200));
       },
       "b"},
      {"the earlier chat is newer",
       [](SentStore& store) {
         store.message(store.chat("a"), said("new", 300));
         store.message(store.chat("b"), said("old", 200));
       },
       "a"},
      {"by the latest date, not the latest row",
       [](SentStore& store) {
         const std::int64_t a = store.chat("a"), b = store.chat("b");
         store.message(a, said("newest", 500));
         store.message(b, said("middle", 300));
         store.message(a, said("oldest", 100));
       },
       "a"},
      {"a group with the same identifier is never chosen",
       [](SentStore& store) {
         store.message(store.chat("one"), said("hi", 100));
         store.message(store.chat("group", person, 43), said("all", 900));
       },
       "one"},
      {"a chat without messages is no conversation",
       [](SentStore& store) {
         store.message(store.chat("talked"), said("hi", 100));
         store.chat("silent");
       },
       "talked"},
      {"another spelling is another conversation",
       [](SentStore& store) {
         store.message(store.chat("exact"), said("hi", 100));
         store.message(store.chat("written otherwise", "+1 (555) 123-4567"), said("hi", 900));
       },
       "exact"},
      {"linked to messages the message table no longer has",
       [](SentStore& store) {
         store.exec("INSERT INTO chat_message_join VALUES (" +
                    std::to_string(store.chat(personChat)) + ", 999, 100)");
       },
       personChat},
      {"no chat at all", [](SentStore&) {}, std::nullopt},
      {"only a chat without messages", [](SentStore& store) { store.chat(personChat); },
       std::nullopt},
      {"only a group chat",
       [](SentStore& store) { store.message(store.chat("group", person, 43), said("all", 100)); },
       std::nullopt},
      {"only another spelling",
       [](SentStore& store) {
         store.message(store.chat("other", "+1 555 123 4567"), said("hi", 100));
       },
       std::nullopt},
      {"the handle is not trimmed",
       [](SentStore& store) { store.message(store.chat(personChat), said("hi", 100)); },
       std::nullopt, " " + person},
      {"a GUID that is not text",
       [](SentStore& store) {
         store.message(store.chat(personChat), said("hi", 100));
         store.exec("UPDATE chat SET guid = X'41'");
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SentStore store;
    c.make(store);
    EXPECT_EQ(SentMessages(store.texts()).chatToSendInto(c.handle), c.chosen);
  }
}

// Taken before the hand-over: the sent message's key is above it.
TEST(SentMessagesTest, TheNewestKeyIsTheHighestMessageKey) {
  struct Case {
    const char* name;
    std::function<void(SentStore&)> make;
    std::int64_t key;
  };
  const std::vector<Case> cases = {
      {"an empty message table gives 0", [](SentStore&) {}, 0},
      {"an empty message table, its chat linked to messages it no longer has",
       [](SentStore& store) {
         store.exec("INSERT INTO chat_message_join VALUES (" +
                    std::to_string(store.chat(personChat)) + ", 999, 100)");
       },
       0},
      {"the highest key, not the latest date",
       [](SentStore& store) {
         const std::int64_t chat = store.chat(personChat);
         store.message(chat, said("later", 500));
         store.message(chat, said("earlier", 100));
         store.message(store.chat("elsewhere", "+447700900123"), said("elsewhere", 50));
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SentStore store;
    c.make(store);
    EXPECT_EQ(SentMessages(store.texts()).newestKey(), c.key);
  }
}

// The chat and the key are asked before anything is sent: a statement that
// fails there ends the run with unknownFormat (6).
TEST(SentMessagesTest, AFailingLookUpBeforeTheSendEndsTheRun) {
  SentStore store;
  store.message(store.chat(personChat), said("hi", 100));
  const SentMessages sent(store.texts());
  store.exec("ALTER TABLE chat RENAME TO chat_gone; ALTER TABLE message RENAME TO message_gone;");
  EXPECT_EQ(testing::runEndingJob([&] { (void)sent.chatToSendInto(person); }), 6);
  EXPECT_EQ(testing::runEndingJob([&] { (void)sent.newestKey(); }), 6);
}

// What the store shows of a send once Messages has written its row: sent,
// failed, or not yet known; only the sent message's row counts.
TEST(SentMessagesTest, TheOutcomeIsWhatMessagesRecordedOfTheSentMessage) {
  // The chats the send's store holds: the person's chat (which holds an
  // earlier outgoing message, not newer than the key), another one-to-one
  // chat of the conversation, a group with the person's identifier and
  // another person's chat.
  struct Chats {
    std::int64_t person, other, group, elsewhere, earlier;
  };
  struct Case {
    const char* name;
    std::function<void(SentStore&, const Chats&)> write;  // after the key is taken
    Outcome outcome;
    std::string schema = std::string(testing::storeSchema);
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"nothing yet", [](SentStore&, const Chats&) {}, Outcome::notYetKnown},
      {"sent", [](SentStore& s, const Chats& c) { s.sent(c.person, "is_sent = 1"); },
       Outcome::sent},
      {"sent, error NULL",
       [](SentStore& s, const Chats& c) { s.sent(c.person, "is_sent = 1, error = NULL"); },
       Outcome::sent},
      {"still being sent", [](SentStore& s, const Chats& c) { s.sent(c.person, "is_sent = 0"); },
       Outcome::notYetKnown},
      {"still being sent, error NULL",
       [](SentStore& s, const Chats& c) { s.sent(c.person, "is_sent = 0, error = NULL"); },
       Outcome::notYetKnown},
      {"is_sent NULL", [](SentStore& s, const Chats& c) { s.sent(c.person, "is_sent = NULL"); },
       Outcome::notYetKnown},
      {"is_sent 2", [](SentStore& s, const Chats& c) { s.sent(c.person, "is_sent = 2"); },
       Outcome::notYetKnown},
      {"failed (error 22)", [](SentStore& s, const Chats& c) { s.sent(c.person, "error = 22"); },
       Outcome::failed},
      {"a failed carrier text (error 4)",
       [](SentStore& s, const Chats& c) { s.sent(c.person, "error = 4"); }, Outcome::failed},
      {"failed though marked sent",
       [](SentStore& s, const Chats& c) { s.sent(c.person, "is_sent = 1, error = 22"); },
       Outcome::failed},
      {"a negative error", [](SentStore& s, const Chats& c) { s.sent(c.person, "error = -1"); },
       Outcome::failed},
      {"one still being sent, one sent",
       [](SentStore& s, const Chats& c) {
         s.sent(c.person, "is_sent = 0");
         s.sent(c.person, "is_sent = 1");
       },
       Outcome::sent},
      {"one sent, one failed: the failure decides",
       [](SentStore& s, const Chats& c) {
         s.sent(c.person, "is_sent = 1");
         s.sent(c.person, "error = 22");
       },
       Outcome::failed},
      // Any chat of the conversation counts, and the text is not compared.
      {"sent in another chat of the conversation",
       [](SentStore& s, const Chats& c) {
         s.set(s.message(c.other, said("not the text sent", 900, From::me)), "is_sent = 1");
       },
       Outcome::sent},
      {"failed in another chat of the conversation",
       [](SentStore& s, const Chats& c) { s.sent(c.other, "error = 22"); }, Outcome::failed},
      // Only an outgoing ordinary message of a one-to-one chat with the handle counts.
      {"incoming",
       [](SentStore& s, const Chats& c) { s.sentAndFailed(c.person, said("hello", 900)); },
       Outcome::notYetKnown},
      {"a reaction",
       [](SentStore& s, const Chats& c) {
         s.sentAndFailed(c.person, {.date = 900, .fromMe = 1, .associatedType = 2000});
       },
       Outcome::notYetKnown},
      {"a renamed item",
       [](SentStore& s, const Chats& c) {
         s.sentAndFailed(c.person, {.date = 900, .fromMe = 1, .itemType = 2});
       },
       Outcome::notYetKnown},
      {"a group with the same identifier",
       [](SentStore& s, const Chats& c) { s.sentAndFailed(c.group); }, Outcome::notYetKnown},
      {"another person", [](SentStore& s, const Chats& c) { s.sentAndFailed(c.elsewhere); },
       Outcome::notYetKnown},
      // Rows up to the key were there before the send.
      {"settled before the key",
       [](SentStore& s, const Chats& c) { s.set(c.earlier, "is_sent = 1, error = 22"); },
       Outcome::notYetKnown},
      {"a failing statement",
       [](SentStore& s, const Chats& c) {
         s.sent(c.person, "is_sent = 1");
         s.exec("ALTER TABLE message RENAME TO message_gone;");
       },
       Outcome::notYetKnown},
      // A store made without the columns: one without error records no
      // failure, one without is_sent no send still under way.
      {"no error column, sent",
       [](SentStore& s, const Chats& c) { s.sent(c.person, "is_sent = 1"); },
       Outcome::sent, withoutError()},
      {"no error column, still being sent", [](SentStore& s, const Chats& c) { s.sent(c.person); },
       Outcome::notYetKnown, withoutError()},
      {"no is_sent column, without error", [](SentStore& s, const Chats& c) { s.sent(c.person); },
       Outcome::sent, withoutIsSent()},
      {"no is_sent column, error NULL",
       [](SentStore& s, const Chats& c) { s.sent(c.person, "error = NULL"); },
       Outcome::sent, withoutIsSent()},
      {"no is_sent column, failed",
       [](SentStore& s, const Chats& c) { s.sent(c.person, "error = 22"); },
       Outcome::failed, withoutIsSent()},
      {"no is_sent column, nothing yet", [](SentStore&, const Chats&) {},
       Outcome::notYetKnown, withoutIsSent()},
      {"neither column, an outgoing message", [](SentStore& s, const Chats& c) { s.sent(c.person); },
       Outcome::sent, withoutEither()},
      {"neither column, an incoming one",
       [](SentStore& s, const Chats& c) { s.message(c.person, said("hello", 900)); },
       Outcome::notYetKnown, withoutEither()},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SentStore store(c.schema);
    Chats chats{.person = store.chat(personChat),
                .other = store.chat("SMS;-;" + person),
                .group = store.chat("group", person, 43),
                .elsewhere = store.chat("elsewhere", "+447700900123")};
    chats.earlier = store.message(chats.person, said("sent before", 100, From::me));
    const SentMessages sent(store.texts());
    const std::int64_t key = sent.newestKey();
    c.write(store, chats);
    EXPECT_EQ(sent.outcomeSince(person, key), c.outcome);
  }
}

// The chat's service and account as the store names them, each only as text.
TEST(SentMessagesTest, TheChatsAccountAsTheStoreNamesIt) {
  const std::string account = "4C3A1F2E-0B7D-4E59-9A61-2F1D8C3B5E70";
  struct Case {
    const char* name;
    std::string serviceName;  // SQL; empty: the store has no such column
    std::string accountId;    // SQL; empty: the store has no such column
    SentMessages::ChatAccount expected;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"both",                  "'SMS'",      "'" + account + "'", {"SMS", account}},
      {"names kept as written", "'sms '",     "'p:+15551234567'",  {"sms ", "p:+15551234567"}},
      {"NULL",                  "NULL",       "NULL",              {std::nullopt, std::nullopt}},
      {"a blob",                "X'534D53'",  "X'41'",             {std::nullopt, std::nullopt}},
      {"a number, kept as text", "1",         "2",                 {"1", "2"}},
      {"an empty text",         "''",         "''",                {"", ""}},
      {"no account column",     "'RCS'",      "",                  {"RCS", std::nullopt}},
      {"no service column",     "",           "'" + account + "'", {std::nullopt, account}},
      {"neither column",        "",           "",                  {std::nullopt, std::nullopt}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string schema(testing::storeSchema);
    if (c.serviceName.empty()) schema = schemaWith(" service_name TEXT,", "", schema);
    if (c.accountId.empty()) schema = schemaWith(", account_id TEXT", "", schema);
    SentStore store(schema);
    store.message(store.chat(personChat), said("hi", 100));
    if (!c.serviceName.empty()) store.exec("UPDATE chat SET service_name = " + c.serviceName);
    if (!c.accountId.empty()) store.exec("UPDATE chat SET account_id = " + c.accountId);

    const SentMessages::ChatAccount found = SentMessages(store.texts()).chatAccount(personChat);
    EXPECT_EQ(found.serviceName, c.expected.serviceName);
    EXPECT_EQ(found.accountId, c.expected.accountId);
    const SentMessages::ChatAccount none = SentMessages(store.texts()).chatAccount("no such chat");
    EXPECT_EQ(none.serviceName, std::nullopt);
    EXPECT_EQ(none.accountId, std::nullopt);
  }
}

}  // namespace
}  // namespace msgbridge
