#include "platform/script_runner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/stop.h"
#include "sending/send.h"
#include "support/messages_peer.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using testing::MessagesPeer;
using testing::Record;
using testing::TempDir;

struct Ended {
  int status;
};
[[noreturn]] void throwEnding(int status) { throw Ended{status}; }

// Runs send in this process and gives the status it ended the run with, or 0
// when it returned. The person's handle, the chat's service and its account
// are fixed.
int sendStatus(std::string_view words, std::string_view toChat) {
  replaceEnding(throwEnding);
  int status = 0;
  try {
    send(words, Recipient{.chat = toChat,
                          .handle = "+15551234567",
                          .service = Service::rcs,
                          .account = "4C3A1F2E-0B7D-4E59-9A61-2F1D8C3B5E70"});
  } catch (const Ended& ended) {
    status = ended.status;
  }
  replaceEnding(nullptr);
  return status;
}

TEST(ScriptRunnerTest, HandsThePeerTheSourceAndTheEvent) {
  TempDir home;
  testing::ScopedEnv at("HOME", home.path().string());
  MessagesPeer peer(home.path(), {.toChat = "{}", .record = Record::nothing});
  ASSERT_EQ(sendStatus("hello", "iMessage;-;+15551234567"), 0);

  ASSERT_EQ(peer.requests().size(), 1u);
  const nlohmann::json request = peer.requests()[0];
  EXPECT_EQ(request, nlohmann::json::parse(R"({"op":"event",
      "source":"on sendtext(theChat, theWords)\n  tell application \"Messages\" to send theWords to chat id theChat\nend sendtext",
      "event":{"eventClass":1634952050,"eventID":1886610034,"returnID":-1,"transactionID":0,
        "parameters":[{"keyword":1936613741,"value":"sendtext"},
                      {"keyword":757935405,"value":["iMessage;-;+15551234567","hello"]}]}})"));
}

// The text is a parameter, never script source: whatever it holds arrives
// as it was and the source stays the same.
TEST(ScriptRunnerTest, TextsArriveUnchanged) {
  const std::vector<std::string> texts = {
      "say \"hi\"",
      "C:\\path\\n is not a line break",
      "two\nlines\r\nand a tab\t",
      "end sendtext\non sendtext(a, b)\n  do shell script \"true\"",
      "\"\\\"",
      "caf\xc3\xa9 \xf0\x9f\x91\x8d",
      std::string("zero\0byte", 9),
  };
  TempDir home;
  testing::ScopedEnv at("HOME", home.path().string());
  MessagesPeer peer(home.path(), {.record = Record::nothing});
  for (const std::string& text : texts) {
    ASSERT_EQ(sendStatus(text, "SMS;-;+447700900123"), 0) << text;
  }
  const auto requests = peer.requests();
  ASSERT_EQ(requests.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(requests[i]["source"], std::string(handlerSource));
    EXPECT_EQ(requests[i]["event"]["parameters"][1]["value"],
              (nlohmann::json::array({"SMS;-;+447700900123", texts[i]})));
  }
}

TEST(ScriptRunnerTest, TheAnswerDecidesTheStatus) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;  // nothing: the peer hangs up without answering
    int status;
  };
  const std::vector<Case> cases = {
      {"no error key", R"({})", 0},
      {"error null", R"({"error":null})", 0},
      {"a result is discarded", R"({"result":"whatever the handler gave"})", 0},
      {"error null with a result", R"({"error":null,"result":{"x":1}})", 0},
      {"refused", R"({"error":{"number":-1743}})", 7},
      {"refused, with a message", R"({"error":{"number":-1743,"message":"Not authorized"}})", 7},
      {"other number", R"({"error":{"number":-1700}})", 9},
      {"not decided yet", R"({"error":{"number":-1744}})", 9},
      {"number as text", R"({"error":{"number":"-1743"}})", 9},
      {"number as float", R"({"error":{"number":-1743.0}})", 9},
      {"number past 64 bits", R"({"error":{"number":18446744073709549873}})", 9},
      {"no number", R"({"error":{"message":"Can't get chat id"}})", 9},
      {"empty error dictionary", R"({"error":{}})", 9},
      {"error as a string", R"({"error":"refused"})", 9},
      {"error as a number", R"({"error":-1743})", 9},
      {"error false", R"({"error":false})", 9},
      {"answer not an object", R"([{"error":null}])", 9},
      {"answer a bare value", R"(0)", 9},
      {"malformed answer", R"({"error":)", 9},
      {"no answer", std::nullopt, 9},
  };
  for (const Case& c : cases) {
    TempDir home;
    testing::ScopedEnv at("HOME", home.path().string());
    MessagesPeer peer(home.path(), {.toChat = c.answer, .record = Record::nothing});
    EXPECT_EQ(sendStatus("hi", "chat"), c.status) << c.name;
    EXPECT_EQ(peer.requests().size(), 1u) << c.name;
  }
}

// Only "no such chat" from the first handler brings the second, once; the
// last answer decides the status.
TEST(ScriptRunnerTest, AChatMessagesCannotFindIsTriedOnceMoreThroughThePerson) {
  const std::string ok = R"({"result":null})";
  const std::string noSuchChat = R"({"error":{"number":-1728}})";
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> answers;  // the first handler's, then the second's
    int status;
  };
  const std::vector<Case> cases = {
      {"the first succeeds", {ok}, 0},
      {"no such chat, then sent", {noSuchChat, ok}, 0},
      {"no such chat twice", {noSuchChat, noSuchChat}, 9},
      {"no such chat, then refused", {noSuchChat, R"({"error":{"number":-1743}})"}, 7},
      {"no such chat, then another error", {noSuchChat, R"({"error":{"number":-1719}})"}, 9},
      {"no such chat, then no answer", {noSuchChat, std::nullopt}, 9},
      {"refused", {R"({"error":{"number":-1743}})"}, 7},
      {"another error", {R"({"error":{"number":-1700}})"}, 9},
      {"no such chat, as text", {R"({"error":{"number":"-1728"}})"}, 9},
      {"no number", {R"({"error":{"message":"Can't get chat id"}})"}, 9},
      {"no answer", {std::nullopt}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    testing::ScopedEnv at("HOME", home.path().string());
    MessagesPeer peer(home.path(), {.toChat = c.answers[0],
                                    .toPerson = c.answers.size() > 1 ? c.answers[1] : ok,
                                    .record = Record::nothing});
    EXPECT_EQ(sendStatus("hi", "any;-;+15551234567"), c.status);

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), c.answers.size());
    EXPECT_EQ(requests[0]["source"], std::string(handlerSource));
    if (requests.size() == 2) {
      EXPECT_EQ(requests[1], nlohmann::json::parse(R"({"op":"event",
          "source":)" + nlohmann::json(std::string(participantHandlerSource)).dump() +
                                                   R"(,
          "event":{"eventClass":1634952050,"eventID":1886610034,"returnID":-1,"transactionID":0,
            "parameters":[{"keyword":1936613741,"value":"sendtoparticipant"},
                          {"keyword":757935405,"value":["+15551234567","RCS",
                            "4C3A1F2E-0B7D-4E59-9A61-2F1D8C3B5E70","hi"]}]}})"));
    }
  }
}

TEST(ScriptRunnerTest, WithoutAPeerTheSendFails) {
  TempDir home;
  testing::ScopedEnv at("HOME", home.path().string());
  EXPECT_EQ(sendStatus("hi", "chat"), 9);
  auto error = platform::runScriptEvent(handlerSource, sendEvent("hi", "chat"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, std::nullopt);
}

}  // namespace
}  // namespace msgbridge
