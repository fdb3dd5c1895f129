// send's second try, over the platform's runner: off macOS the automation
// peer answers for the handlers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sending/send.h"
#include "support/in_process.h"
#include "support/messages_peer.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using testing::MessagesPeer;
using testing::Record;
using testing::TempDir;

// Runs send in this process and gives the status it ended the run with, or 0
// when it returned. The person's handle, the chat's service and its account
// are fixed. The recipient is made of temporaries and kept, as a job may
// keep it: what it holds must outlive them.
int sendStatus(std::string_view words, std::string_view toChat) {
  return testing::runEndingJob([&] {
           const Recipient to{.chat = std::string(toChat),
                              .handle = std::string("+1555") + "1234567",
                              .service = Service::rcs,
                              .account = std::string("4C3A1F2E-0B7D-4E59-9A61-2F1D8C3B5E70")};
           send(words, to);
         })
      .value_or(0);
}

// Only the first handler's "no such chat", raised by its lookup of the chat
// before it sends, brings the second, once; the last answer decides the
// status. Messages' own -1728 may come from the send itself: it is a failure.
TEST(SecondTryTest, AChatMessagesCannotFindIsTriedOnceMoreThroughThePerson) {
  const std::string ok = R"({"result":null})";
  const std::string noSuchChat = R"({"error":{"number":1728}})";
  const std::string noSuchObject = R"({"error":{"number":-1728}})";
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> answers;  // the first handler's, then the second's
    int status;
  };
  const std::vector<Case> cases = {
      {"the first succeeds", {ok}, 0},
      {"no such chat, then sent", {noSuchChat, ok}, 0},
      {"no such chat, then no such object", {noSuchChat, noSuchObject}, 9},
      {"no such chat twice", {noSuchChat, noSuchChat}, 9},
      {"no such chat, then refused", {noSuchChat, R"({"error":{"number":-1743}})"}, 7},
      {"no such chat, then another error", {noSuchChat, R"({"error":{"number":-1719}})"}, 9},
      {"no such chat, then no account", {noSuchChat, R"({"error":{"number":1729}})"}, 9},
      {"no such chat, then no answer", {noSuchChat, std::nullopt}, 9},
      // A time-out or Messages gone is no chat missing: no second try to wait again.
      {"timed out", {R"({"error":{"number":-1712}})"}, 9},
      {"Messages not running", {R"({"error":{"number":-600}})"}, 9},
      {"no such chat, then timed out", {noSuchChat, R"({"error":{"number":-1712}})"}, 9},
      {"no such object, from the send", {noSuchObject}, 9},
      {"refused", {R"({"error":{"number":-1743}})"}, 7},
      {"another error", {R"({"error":{"number":-1700}})"}, 9},
      {"no such chat, as text", {R"({"error":{"number":"1728"}})"}, 9},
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

TEST(SecondTryTest, WithoutAPeerTheSendFails) {
  TempDir home;
  testing::ScopedEnv at("HOME", home.path().string());
  EXPECT_EQ(sendStatus("hi", "chat"), 9);
}

}  // namespace
}  // namespace msgbridge
