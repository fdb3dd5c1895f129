#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/messages_peer.h"
#include "support/repeated.h"
#include "support/run_tool.h"
#include "support/schema_edit.h"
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

struct HomeSetup {
  testing::MessagesRole role;
  Peer peer = Peer::present;
};

// A home folder with a Messages store and a peer playing Messages: asked to
// send, it gives its answer and, when that says sent, records the outgoing
// message in the chat the text went to as Messages does, as its role says.
class MessagesHome {
 public:
  explicit MessagesHome(HomeSetup setup = {}) {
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
    return store().addChat(identifier, style, guid);
  }
  std::int64_t message(std::int64_t chat, const MessageSpec& said) {
    return store().addMessage(chat, said);
  }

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

// Current Messages may not find a chat by the GUID its store holds: the
// text then goes to the person, on the chat's account and service as the
// store names them (store/sent_messages_test and sending/send_test hold
// every way the store may name them), or, where it names neither, on the
// service the GUID starts with.
TEST(SendTest, AChatMessagesCannotFindIsSentToThePersonOnItsAccount) {
  const std::string account = "4C3A1F2E-0B7D-4E59-9A61-2F1D8C3B5E70";
  struct Case {
    const char* name;
    std::string guid;
    std::string set;  // SQL of the chat's columns
    std::string service;
    std::string account;
  };
  const std::vector<Case> cases = {
      {"on its account and service", "any;-;" + person,
       "service_name = 'SMS', account_id = '" + account + "'", "SMS", account},
      {"named by neither", "RCS;-;" + person, "service_name = NULL, account_id = NULL", "RCS", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessagesHome home({.role = {.toChat = noSuchChat}});
    home.message(home.chat(c.guid), said("hi", 100));
    home.store().exec("UPDATE chat SET " + c.set);

    expectReply(home.send(request(person, " hello\n")), confirmedReply);
    EXPECT_EQ(home.calls(), (std::vector<HandlerCall>{
                                {"sendtext", {c.guid, "hello"}},
                                {"sendtoparticipant", {person, c.service, c.account, "hello"}}}));
  }
}

// A number written as people write it is sent into the conversation Messages
// keeps under the number without its punctuation, and to that number when
// the second try goes to the person.
TEST(SendTest, ANumberAsPeopleWriteItReachesItsConversation) {
  const std::string written = "+1 (555) 123-4567";
  {
    MessagesHome home;
    home.message(home.chat(personChat), said("hi", 100));
    expectReply(home.send(request(written, "hello")), confirmedReply);
    EXPECT_EQ(home.sent(), (std::vector<std::pair<std::string, std::string>>{{personChat, "hello"}}));
  }
  {
    MessagesHome home({.role = {.toChat = noSuchChat}});
    home.message(home.chat(personChat), said("hi", 100));
    expectReply(home.send(request(written, "hello")), confirmedReply);
    ASSERT_EQ(home.calls().size(), 2u);
    EXPECT_EQ(home.calls()[1].parameters.front(), person);
  }
}

// Messages writes the outgoing row at once and marks it sent or failed when
// it knows: the reply waits for that, and ends as soon as it is known. The
// runs sit their waits out side by side; one that is never settled watches
// the whole window, about 6 s.
TEST(SendTest, TheReplyWaitsUntilMessagesHasSentTheMessageOrFailed) {
  using std::chrono::milliseconds;
  using testing::Settling;
  struct Case {
    const char* name;
    Settling settles;
    milliseconds after;
    json reply;
    milliseconds atLeast, below;  // how long the run took, loosely
  };
  const std::vector<Case> cases = {
      {"sent a second later", Settling::sent, milliseconds(1000), confirmedReply,
       milliseconds(1000), milliseconds(5000)},
      {"failed at once", Settling::failed, milliseconds(0), unconfirmedReply, milliseconds(300),
       milliseconds(4000)},
      {"failed a second later", Settling::failed, milliseconds(1000), unconfirmedReply,
       milliseconds(1000), milliseconds(5000)},
      // Twenty pauses of 0.3 s are waited through.
      {"still being sent at the end", Settling::never, milliseconds(0), unconfirmedReply,
       milliseconds(6000), milliseconds(60000)},
  };
  std::vector<std::unique_ptr<MessagesHome>> homes;
  std::vector<std::function<ToolRun()>> sends;
  for (const Case& c : cases) {
    auto& home = *homes.emplace_back(std::make_unique<MessagesHome>(
        HomeSetup{.role = {.settles = c.settles, .settlesAfter = c.after}}));
    home.message(home.chat(personChat), said("sent before", 100, From::me));
    sends.push_back([&home] { return home.send(request(person, "hello")); });
  }
  const std::vector<ToolRun> runs = testing::sideBySide(sends);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    expectReply(runs[i], cases[i].reply);
    EXPECT_EQ(homes[i]->sent(),
              (std::vector<std::pair<std::string, std::string>>{{personChat, "hello"}}));
    EXPECT_GE(runs[i].took, cases[i].atLeast);
    EXPECT_LT(runs[i].took, cases[i].below);
  }
}

// Which stores hold no conversation with the handle: store/sent_messages_test.
TEST(SendTest, WithoutAOneToOneConversationNothingIsSent) {
  MessagesHome home;
  home.chat(personChat);  // a chat without messages
  auto run = home.send(request(person, "hello"));
  EXPECT_EQ(run.status, 8);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(home.requests(), 0u);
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
         home.store(testing::schemaWith("item_type INTEGER DEFAULT 0,", ""));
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

// The second try follows only the first handler's "no such chat", when
// nothing was sent, and its answer is the last: no path hands the text over
// a third time. Messages' own -1728 (a reference to nothing) may come from
// the send itself, and ends the run.
TEST(SendTest, AHandOverThatFailsEndsWithItsStatus) {
  const std::string toChat = "sendtext", toPerson = "sendtoparticipant";
  const std::string otherError = R"({"error":{"number":-1700}})";
  struct Case {
    const char* name;
    std::vector<testing::Answer> answers;  // the first handler's, then the second's
    int status;
  };
  const std::vector<Case> cases = {
      {"refused", {refused}, 7},
      {"other error", {otherError}, 9},
      {"error without number", {R"({"error":{}})"}, 9},
      {"no such object, from the send", {testing::answer::noSuchObject}, 9},
      {"no such chat, nor person", {noSuchChat, noSuchChat}, 9},
      {"no such chat, then refused", {noSuchChat, refused}, 7},
      {"no such chat, then another error", {noSuchChat, otherError}, 9},
      {"no such chat, then no account", {noSuchChat, testing::answer::noAccount}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessagesHome home({.role = {.toChat = c.answers.front(), .toPerson = c.answers.back()}});
    home.message(home.chat(personChat), said("hi", 100));
    auto run = home.send(request(person, "hello"));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    std::vector<std::string> handlers;
    for (const HandlerCall& call : home.calls()) handlers.push_back(call.handler);
    const std::vector<std::string> asked = {toChat, toPerson};
    EXPECT_EQ(handlers, std::vector<std::string>(asked.begin(), asked.begin() + c.answers.size()));
    EXPECT_EQ(home.requests(), c.answers.size());
  }
}

TEST(SendTest, WithoutMessagesTheHandOverFails) {
  MessagesHome home({.peer = Peer::absent});
  home.message(home.chat(personChat), said("hi", 100));
  auto run = home.send(request(person, "hello"));
  EXPECT_EQ(run.status, 9);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace msgbridge
