#include "platform/script_runner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sending/send.h"  // the first handler and its event, as the runner meets them
#include "support/messages_peer.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using platform::runScriptEvent;
using platform::ScriptError;
using testing::MessagesPeer;
using testing::Record;
using testing::TempDir;

// The error a run of the first handler with the text reported, if any.
std::optional<ScriptError> ranWith(std::string_view words, std::string_view toChat) {
  return runScriptEvent(handlerSource, sendEvent(words, toChat));
}

TEST(ScriptRunnerTest, HandsThePeerTheSourceAndTheEvent) {
  TempDir home;
  testing::ScopedEnv at("HOME", home.path().string());
  MessagesPeer peer(home.path(), {.toChat = "{}", .record = Record::nothing});
  ASSERT_EQ(ranWith("hello", "iMessage;-;+15551234567"), std::nullopt);

  ASSERT_EQ(peer.requests().size(), 1u);
  const nlohmann::json request = peer.requests()[0];
  EXPECT_EQ(request, nlohmann::json::parse(R"({"op":"event",
      "source":)" + nlohmann::json(std::string(handlerSource)).dump() + R"(,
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
    ASSERT_EQ(ranWith(text, "SMS;-;+447700900123"), std::nullopt) << text;
  }
  const auto requests = peer.requests();
  ASSERT_EQ(requests.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(requests[i]["source"], std::string(handlerSource));
    EXPECT_EQ(requests[i]["event"]["parameters"][1]["value"],
              (nlohmann::json::array({"SMS;-;+447700900123", texts[i]})));
  }
}

// The peer's answer read as the error dictionary: none, one with an
// integer number, or one without a usable number.
TEST(ScriptRunnerTest, TheAnswerIsReadAsTheErrorDictionary) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;  // nothing: the peer hangs up without answering
    bool failed;
    std::optional<std::int64_t> number = std::nullopt;  // when failed
  };
  const std::vector<Case> cases = {
      {"no error key", R"({})", false},
      {"error null", R"({"error":null})", false},
      {"a result is discarded", R"({"result":"whatever the handler gave"})", false},
      {"error null with a result", R"({"error":null,"result":{"x":1}})", false},
      {"refused", R"({"error":{"number":-1743}})", true, -1743},
      {"refused, with a message", R"({"error":{"number":-1743,"message":"Not authorized"}})", true,
       -1743},
      {"other number", R"({"error":{"number":-1700}})", true, -1700},
      {"a positive number", R"({"error":{"number":1728}})", true, 1728},
      {"number zero", R"({"error":{"number":0}})", true, 0},
      {"number as text", R"({"error":{"number":"-1743"}})", true, std::nullopt},
      {"number as float", R"({"error":{"number":-1743.0}})", true, std::nullopt},
      {"number past 64 bits", R"({"error":{"number":18446744073709549873}})", true, std::nullopt},
      {"no number", R"({"error":{"message":"Can't get chat id"}})", true, std::nullopt},
      {"empty error dictionary", R"({"error":{}})", true, std::nullopt},
      {"error as a string", R"({"error":"refused"})", true, std::nullopt},
      {"error as a number", R"({"error":-1743})", true, std::nullopt},
      {"error false", R"({"error":false})", true, std::nullopt},
      {"answer not an object", R"([{"error":null}])", true, std::nullopt},
      {"answer a bare value", R"(0)", true, std::nullopt},
      {"malformed answer", R"({"error":)", true, std::nullopt},
      {"no answer", std::nullopt, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    testing::ScopedEnv at("HOME", home.path().string());
    MessagesPeer peer(home.path(), {.toChat = c.answer, .record = Record::nothing});
    const std::optional<ScriptError> error = ranWith("hi", "chat");
    ASSERT_EQ(error.has_value(), c.failed);
    if (error) {
      EXPECT_EQ(error->number, c.number);
    }
    EXPECT_EQ(peer.requests().size(), 1u);
  }
}

TEST(ScriptRunnerTest, WithoutAPeerTheEventFailsWithoutANumber) {
  TempDir home;
  testing::ScopedEnv at("HOME", home.path().string());
  const std::optional<ScriptError> error = ranWith("hi", "chat");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, std::nullopt);
}

}  // namespace
}  // namespace msgbridge
