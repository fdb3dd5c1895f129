#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/messages_peer.h"
#include "support/repeated.h"
#include "support/run_tool.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::MessageSpec;
using testing::repeated;
using testing::StoreFixture;
using testing::TempDir;
using testing::ToolRun;
using testing::answer::noSuchChat;
using testing::answer::refused;

const std::string person = "+15551234567";
const std::string personChat = "iMessage;-;+15551234567";
const json confirmedReply = {{"sent", true}, {"confirmed", true}};
const json unconfirmedReply = {{"sent", true}, {"confirmed", false}};

// A grapheme cluster of five scalars and 18 bytes: one character.
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";

enum class From { them, me };

// An ordinary message of a conversation.
MessageSpec said(const std::string& text, std::int64_t date, From from = From::them) {
  MessageSpec message;
  message.text = text;
  message.date = date;
  message.fromMe = from == From::me ? 1 : 0;
  return message;
}

using testing::HandlerCall;

enum class Peer { present, absent };

class MessagesHome;

// What the peer writes in the store in place of the message sent, given the
// chat the send went to and the text.
using OnSend = std::function<void(MessagesHome&, std::int64_t chat, const std::string& text)>;

struct HomeSetup {
  testing::MessagesRole role;
  Peer peer = Peer::present;
  OnSend onSend;  // unset: the peer records the message sent
};

// A home folder with a Messages store and a peer playing Messages: asked to
// send, it gives its answer and, when that says sent, records the outgoing
// message in the chat the text went to, as Messages does, or does what the
// setup's onSend says.
class MessagesHome {
 public:
  explicit MessagesHome(HomeSetup setup = {}) {
    if (setup.onSend) {
      setup.role.onSend = [this, onSend = std::move(setup.onSend)](std::int64_t chat,
                                                                   const HandlerCall& send) {
        onSend(*this, chat, send.parameters.back());
      };
    }
    if (setup.peer == Peer::present) peer_.emplace(home_.path(), std::move(setup.role));
  }

  const std::filesystem::path& home() const { return home_.path(); }

  // The store, made with the schema on first use.
  StoreFixture& store(std::string_view schema = testing::storeSchema) {
    if (!store_) store_.emplace(StoreFixture::inHome(home_.path(), schema));
    return *store_;
  }
  std::int64_t chat(const std::string& guid, const std::string& identifier = person,
                    std::int64_t style = 45) {
    return chats_[guid] = store().addChat(identifier, style, guid);
  }
  std::int64_t message(std::int64_t chat, const MessageSpec& said) {
    return store().addMessage(chat, said);
  }
  std::int64_t chatNamed(const std::string& guid) const { return chats_.at(guid); }

  ToolRun send(const json& request) { return testing::runJob("send", request.dump(), home()); }

  // Every send to a chat the peer was asked for: the chat's GUID and the text.
  std::vector<std::pair<std::string, std::string>> sent() const {
    return peer_ ? peer_->sends() : std::vector<std::pair<std::string, std::string>>{};
  }
  std::size_t requests() const { return peer_ ? peer_->requests().size() : 0; }
  // Every handler call the peer was asked for, in order.
  std::vector<HandlerCall> calls() const {
    return peer_ ? peer_->calls() : std::vector<HandlerCall>{};
  }

 private:
  TempDir home_;
  std::optional<StoreFixture> store_;
  std::map<std::string, std::int64_t> chats_;  // by GUID
  std::optional<testing::MessagesPeer> peer_;  // last: it serves once everything else is in place
};

json request(const std::string& handle, const std::string& text) {
  return {{"handle", handle}, {"text", text}};
}

void expectReply(const ToolRun& run, const json& reply, const std::string& name = "") {
  EXPECT_EQ(run.status, 0) << name;
  EXPECT_EQ(json::parse(run.out, nullptr, false), reply) << name << ": " << run.out;
  EXPECT_EQ(run.err, "") << name;
}

TEST(SendTest, ConfirmsOnceMessagesRecordsTheMessage) {
  MessagesHome home;
  std::int64_t chat = home.chat(personChat);
  home.message(chat, said("Are we still on?", 100));
  home.message(chat, said("Sent earlier", 200, From::me));

  auto run = home.send(request(person, "See you at six"));
  expectReply(run, confirmedReply);
  EXPECT_EQ(home.sent(), (std::vector<std::pair<std::string, std::string>>{
                             {personChat, "See you at six"}}));
  // Sent at the first try: there is no second.
  EXPECT_EQ(home.calls(), (std::vector<HandlerCall>{{"sendtext", {personChat, "See you at six"}}}));
}

TEST(SendTest, TheOneToOneChatWithTheLatestMessageGetsTheText) {
  struct Case {
    const char* name;
    std::function<void(MessagesHome&)> make;
    std::string chosen;
  };
  const std::vector<Case> cases = {
      {"the later chat is newer",
       [](MessagesHome& home) {
         home.message(home.chat("a"), said("old", 100));
         home.message(home.chat("b"), said("new", 200));
       },
       "b"},
      {"the earlier chat is newer",
       [](MessagesHome& home) {
         home.message(home.chat("a"), said("new", 300));
         home.message(home.chat("b"), said("old", 200));
       },
       "a"},
      {"by the latest date, not the latest row",
       [](MessagesHome& home) {
         std::int64_t a = home.chat("a"), b = home.chat("b");
         home.message(a, said("newest", 500));
         home.message(b, said("middle", 300));
         home.message(a, said("oldest", 100));
       },
       "a"},
      {"a group with the same identifier is never chosen",
       [](MessagesHome& home) {
         home.message(home.chat("one"), said("hi", 100));
         home.message(home.chat("group", person, 43), said("all", 900));
       },
       "one"},
      {"a chat without messages is no conversation",
       [](MessagesHome& home) {
         home.message(home.chat("talked"), said("hi", 100));
         home.chat("silent");
       },
       "talked"},
      {"another identifier is another conversation",
       [](MessagesHome& home) {
         home.message(home.chat("exact"), said("hi", 100));
         home.message(home.chat("written otherwise", "+1 (555) 123-4567"),
                      said("hi", 900));
       },
       "exact"},
  };
  for (const Case& c : cases) {
    MessagesHome home;
    c.make(home);
    auto run = home.send(request(person, "hello"));
    expectReply(run, confirmedReply, c.name);
    EXPECT_EQ(home.sent(), (std::vector<std::pair<std::string, std::string>>{{c.chosen, "hello"}}))
        << c.name;
  }
}

// Messages may record the send in another one-to-one chat of the same
// conversation, and the recorded text is not compared.
TEST(SendTest, AnOutgoingMessageInAnotherChatOfTheConversationConfirms) {
  MessagesHome home({.onSend = [](MessagesHome& home, std::int64_t, const std::string&) {
    home.message(home.chatNamed("older"), said("not the text sent", 300, From::me));
  }});
  home.message(home.chat("older"), said("hi", 100));
  home.message(home.chat("newer"), said("hi", 200));
  auto run = home.send(request(person, "hello"));
  expectReply(run, confirmedReply);
  EXPECT_EQ(home.sent(), (std::vector<std::pair<std::string, std::string>>{{"newer", "hello"}}));
}

// A chat may be linked to messages the message table no longer has: the
// empty table's baseline is 0 and the first message confirms.
TEST(SendTest, AnEmptyMessageTableGivesABaselineOfZero) {
  MessagesHome home;
  home.store().link(home.chat(personChat), 999, 100);
  expectReply(home.send(request(person, "hello")), confirmedReply);
}

// Current Messages may not find a chat by the GUID its store holds: the
// text then goes to the person, on the chat's account as the store names it
// and on its service, which the handler falls back to.
TEST(SendTest, AChatMessagesCannotFindIsSentToThePersonOnItsAccount) {
  const std::string anyGuid = "any;-;" + person;
  const std::string account = "4C3A1F2E-0B7D-4E59-9A61-2F1D8C3B5E70";
  struct Case {
    const char* name;
    std::string serviceName;  // SQL; empty: the store has no such column
    std::string accountId;    // SQL; empty: the store has no such column
    std::string service;
    std::string account;
    std::string guid;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"iMessage on its account",  "'iMessage'", "'" + account + "'", "iMessage", account, anyGuid},
      {"iMessage",                 "'iMessage'", "NULL",              "iMessage", "",      anyGuid},
      {"SMS on its account",       "'SMS'",      "'" + account + "'", "SMS",      account, anyGuid},
      {"SMS",                      "'SMS'",      "NULL",              "SMS",      "",      anyGuid},
      {"RCS on its account",       "'RCS'",      "'" + account + "'", "RCS",      account, anyGuid},
      {"RCS",                      "'RCS'",      "NULL",              "RCS",      "",      anyGuid},
      {"another spelling",         "'sms'",      "NULL",              "iMessage", "",      anyGuid},
      {"an empty account",         "'RCS'",      "''",                "RCS",      "",      anyGuid},
      {"an account not text",      "'SMS'",      "X'41'",             "SMS",      "",      anyGuid},
      {"no account column",        "'SMS'",      "",                  "SMS",      "",      anyGuid},
      {"no service column",        "",           "'" + account + "'", "iMessage", account, anyGuid},
      {"neither column",           "",           "",                  "iMessage", "",      anyGuid},
      {"a service not text",       "X'534D53'",  "NULL",              "iMessage", "",      anyGuid},
      // Without a name, the service the GUID starts with.
      {"no name, an SMS GUID",     "NULL",       "NULL",              "SMS",      "",      "SMS;-;" + person},
      {"no name, an RCS GUID",     "NULL",       "NULL",              "RCS",      "",      "RCS;-;" + person},
      {"no name, any GUID",        "NULL",       "NULL",              "iMessage", "",      anyGuid},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessagesHome home({.role = {.toChat = noSuchChat}});
    std::string schema(testing::storeSchema);
    const auto drop = [&schema](std::string_view column) {
      schema.erase(schema.find(column), column.size());
    };
    if (c.serviceName.empty()) drop("service_name TEXT, ");
    if (c.accountId.empty()) drop(", account_id TEXT");
    home.store(schema);
    home.message(home.chat(c.guid), said("hi", 100));
    if (!c.serviceName.empty()) {
      home.store().exec("UPDATE chat SET service_name = " + c.serviceName);
    }
    if (!c.accountId.empty()) home.store().exec("UPDATE chat SET account_id = " + c.accountId);

    expectReply(home.send(request(person, " hello\n")), confirmedReply);
    EXPECT_EQ(home.calls(), (std::vector<HandlerCall>{
                                {"sendtext", {c.guid, "hello"}},
                                {"sendtoparticipant", {person, c.service, c.account, "hello"}}}));
  }
}

// Messages records a send it cannot deliver at once, with a non-zero error:
// only a row recorded without one confirms. Each unconfirmed run watches the
// whole window, about 6 s; the runs sit it out side by side.
TEST(SendTest, OnlyAMessageRecordedWithoutErrorConfirms) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> error;
    json reply;
  };
  const std::vector<Case> cases = {
      {"error 0", 0, confirmedReply},
      {"error NULL", std::nullopt, confirmedReply},
      {"a failed row followed by nothing (error 22)", 22, unconfirmedReply},
      {"a failed carrier text (error 4)", 4, unconfirmedReply},
  };
  std::vector<std::unique_ptr<MessagesHome>> homes;
  std::vector<std::function<ToolRun()>> sends;
  for (const Case& c : cases) {
    auto& home = *homes.emplace_back(
        std::make_unique<MessagesHome>(HomeSetup{.role = {.recordedError = c.error}}));
    home.message(home.chat(personChat), said("sent before", 100, From::me));
    sends.push_back([&home] { return home.send(request(person, "hello")); });
  }
  const std::vector<ToolRun> runs = testing::sideBySide(sends);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    expectReply(runs[i], cases[i].reply, cases[i].name);
    EXPECT_EQ(homes[i]->sent().size(), 1u) << cases[i].name;
  }
}

// A store made without message.error (Messages' own all have it) passes the
// layout test, and a send into it confirms as before.
TEST(SendTest, AStoreWithoutTheErrorColumnConfirms) {
  MessagesHome home({.onSend = [](MessagesHome& home, std::int64_t chat, const std::string& text) {
    home.message(chat, said(text, 300, From::me));
  }});
  std::string schema(testing::storeSchema);
  const std::string_view column = ", error INTEGER DEFAULT 0";
  schema.erase(schema.find(column), column.size());
  home.store(schema);
  home.message(home.chat(personChat), said("sent before", 100, From::me));
  expectReply(home.send(request(person, "hello")), confirmedReply);
}

// Nothing the peer records confirms the send, so each run watches the whole
// window, about 6 s; the runs sit it out side by side.
TEST(SendTest, WhatConfirmsNothingLeavesTheSendUnconfirmed) {
  struct Case {
    const char* name;
    OnSend onSend;
  };
  const std::vector<Case> cases = {
      {"only a new outgoing ordinary message of the conversation confirms",
       [](MessagesHome& home, std::int64_t chat, const std::string& text) {
         home.message(chat, said(text, 300));  // incoming
         MessageSpec reaction = said("Liked \u201Chi\u201D", 300, From::me);
         reaction.associatedType = 2000;
         home.message(chat, reaction);
         MessageSpec renamed = said(text, 300, From::me);  // not an ordinary message
         renamed.itemType = 2;
         home.message(chat, renamed);
         home.message(home.chatNamed("group"), said(text, 300, From::me));
         home.message(home.chatNamed("elsewhere"), said(text, 300, From::me));
       }},
      {"confirmation statements that fail are no error",
       [](MessagesHome& home, std::int64_t, const std::string&) {
         home.store().exec("ALTER TABLE message RENAME TO message_gone;");
       }},
  };
  std::vector<std::unique_ptr<MessagesHome>> homes;
  std::vector<std::function<ToolRun()>> sends;
  for (const Case& c : cases) {
    auto& home = *homes.emplace_back(std::make_unique<MessagesHome>(HomeSetup{.onSend = c.onSend}));
    home.message(home.chat(personChat), said("sent before", 100, From::me));
    home.chat("group", person, 43);
    home.chat("elsewhere", "+447700900123");
    sends.push_back([&home] { return home.send(request(person, "hello")); });
  }
  const std::vector<ToolRun> runs = testing::sideBySide(sends);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    expectReply(runs[i], unconfirmedReply, cases[i].name);
    EXPECT_EQ(homes[i]->sent().size(), 1u) << cases[i].name;
    // Loosely: twenty pauses of 0.3 s were waited through.
    EXPECT_GE(runs[i].took, std::chrono::milliseconds(6000)) << cases[i].name;
  }
}

TEST(SendTest, WithoutAOneToOneConversationNothingIsSent) {
  struct Case {
    const char* name;
    std::function<void(MessagesHome&)> make;
    std::string handle = person;
  };
  const std::vector<Case> cases = {
      {"no chat at all", [](MessagesHome& home) { home.store(); }},
      {"a chat without messages", [](MessagesHome& home) { home.chat(personChat); }},
      {"only a group chat",
       [](MessagesHome& home) {
         home.message(home.chat("group", person, 43), said("all", 100));
       }},
      {"the identifier written otherwise",
       [](MessagesHome& home) {
         home.message(home.chat("other", "+1 555 123 4567"), said("hi", 100));
       }},
      {"the handle is not trimmed",
       [](MessagesHome& home) { home.message(home.chat(personChat), said("hi", 100)); },
       " " + person},
  };
  for (const Case& c : cases) {
    MessagesHome home;
    c.make(home);
    auto run = home.send(request(c.handle, "hello"));
    EXPECT_EQ(run.status, 8) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(home.requests(), 0u) << c.name;
  }
}

TEST(SendTest, TrimsTheTextAndCountsItsCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  see you\tat  six\n", "see you\tat  six"},
      {"\u00A0\u3000hi\u2028\r\n", "hi"},
      {repeated(family, 2000), repeated(family, 2000)},
      {" " + repeated(family, 2000) + "\n", repeated(family, 2000)},  // trimmed, then counted
      {repeated("a", 2000), repeated("a", 2000)},
  };
  for (const auto& [text, sent] : cases) {
    MessagesHome home;
    home.message(home.chat(personChat), said("hi", 100));
    auto run = home.send(request(person, text));
    expectReply(run, confirmedReply, text.substr(0, 20));
    EXPECT_EQ(home.sent(), (std::vector<std::pair<std::string, std::string>>{{personChat, sent}}));
  }
}

TEST(SendTest, ARequestThatFailsItsChecksSendsNothing) {
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"empty input", ""},
      {"empty object", "{}"},
      {"no handle", R"({"text":"hi"})"},
      {"no text", R"({"handle":"+15551234567"})"},
      {"handle a number", R"({"handle":15551234567,"text":"hi"})"},
      {"handle null", R"({"handle":null,"text":"hi"})"},
      {"handle a list", R"({"handle":["+15551234567"],"text":"hi"})"},
      {"handle empty", R"({"handle":"","text":"hi"})"},
      {"six digits", R"({"handle":"555-123","text":"hi"})"},
      {"full stops", R"({"handle":"555.123.4567","text":"hi"})"},
      {"urn", R"({"handle":"urn:biz:someone@example.com","text":"hi"})"},
      {"text a number", R"({"handle":"+15551234567","text":5})"},
      {"text null", R"({"handle":"+15551234567","text":null})"},
      {"text a list", R"({"handle":"+15551234567","text":["hi"]})"},
      {"text empty", R"({"handle":"+15551234567","text":""})"},
      {"only blanks", R"({"handle":"+15551234567","text":" \t\r\n \u3000\u2028 "})"},
      {"2001 clusters", request(person, repeated(family, 2001)).dump()},
      {"2001 letters", request(person, repeated("a", 2001)).dump()},
  };
  for (const auto& [name, input] : inputs) {
    MessagesHome home;
    home.message(home.chat(personChat), said("hi", 100));
    auto run = testing::runJob("send", input, home.home());
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_EQ(run.out, "") << name;
    EXPECT_EQ(run.err, "") << name;
    EXPECT_EQ(home.requests(), 0u) << name;
  }
}

// The request is checked before the store is opened: a bad one is told as
// such whatever the store's state, and a good one then meets that state.
TEST(SendTest, TheStoreIsOpenedOnlyAfterTheChecks) {
  struct Case {
    const char* name;
    std::function<void(MessagesHome&)> make;
    int status;
  };
  const auto folder = [](MessagesHome& home) { return home.home() / "Library/Messages"; };
  const std::vector<Case> cases = {
      {"no store", [](MessagesHome&) {}, 5},
      {"a store that cannot be opened",
       [&](MessagesHome& home) {
         std::filesystem::create_directories(folder(home));
         std::filesystem::create_symlink("chat.db", folder(home) / "chat.db");  // ELOOP
       },
       4},
      {"a store of an unknown layout",
       [](MessagesHome& home) {
         std::string schema(testing::storeSchema);
         schema.replace(schema.find("item_type INTEGER DEFAULT 0,"), 28, "");
         home.store(schema);
       },
       6},
  };
  for (const Case& c : cases) {
    MessagesHome home;
    c.make(home);
    const std::vector<std::pair<json, int>> requests = {
        {request("not a handle", "hi"), 2},
        {request(person, "   "), 2},
        {request(person, "hi"), c.status},
    };
    for (const auto& [input, status] : requests) {
      auto run = home.send(input);
      EXPECT_EQ(run.status, status) << c.name << ": " << input;
      EXPECT_EQ(run.out, "") << c.name;
    }
    EXPECT_EQ(home.requests(), 0u) << c.name;
  }
}

// The second try follows only -1728, when nothing was sent, and its answer
// is the last: no path hands the text over a third time.
TEST(SendTest, AHandOverThatFailsEndsWithItsStatus) {
  const std::string toChat = "sendtext", toPerson = "sendtoparticipant";
  struct Case {
    const char* name;
    HomeSetup setup;
    int status;
    std::vector<std::string> handlers;  // the events asked for, in order
  };
  const std::vector<Case> cases = {
      {"refused", {.role = {.toChat = refused}}, 7, {toChat}},
      {"other error", {.role = {.toChat = R"({"error":{"number":-1700}})"}}, 9, {toChat}},
      {"error without number", {.role = {.toChat = R"({"error":{}})"}}, 9, {toChat}},
      {"no such chat, nor person",
       {.role = {.toChat = noSuchChat, .toPerson = noSuchChat}},
       9,
       {toChat, toPerson}},
      {"no such chat, then refused",
       {.role = {.toChat = noSuchChat, .toPerson = refused}},
       7,
       {toChat, toPerson}},
      {"no such chat, then another error",
       {.role = {.toChat = noSuchChat, .toPerson = R"({"error":{"number":-1700}})"}},
       9,
       {toChat, toPerson}},
      {"no peer", {.peer = Peer::absent}, 9, {}},
  };
  for (const Case& c : cases) {
    MessagesHome home(c.setup);
    home.message(home.chat(personChat), said("hi", 100));
    auto run = home.send(request(person, "hello"));
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(home.requests(), c.handlers.size()) << c.name;
    std::vector<std::string> handlers;
    for (const HandlerCall& call : home.calls()) handlers.push_back(call.handler);
    EXPECT_EQ(handlers, c.handlers) << c.name;
  }
}

}  // namespace
}  // namespace msgbridge
